#pragma once

class QWidget;

// The four master-table managers (clients, projects, tasks, items) share one window pattern.
enum class ManagerKind { Clients, Projects, Tasks, Items };

// Opens the manager modally; true when the user may open it and it was shown.
bool ShowAccountManager(QWidget* parent, ManagerKind kind);
