#pragma once
#include <QString>
#include <functional>

class QWidget;

// The data manager's exchanges with accounting and planning programs: each asks for its files,
// runs the rule and tells the outcome or the error.
void ExportQBXMLClick(QWidget* parent);
void ExportIIFClick(QWidget* parent);
void ExportProjectClick(QWidget* parent, const QString& projectId);
void ImportProjectClick(QWidget* parent);

// The file dialogs of the exchanges (a file to open, or with save a file to write); empty when
// cancelled. Tests answer in its place.
using ExchangeFileChooser = std::function<QString(QWidget* parent, const QString& caption, const QString& start,
                                                  const QString& filter, bool save)>;
extern ExchangeFileChooser ChooseExchangeFile;
