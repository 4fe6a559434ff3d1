#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <vector>

#include "billing/QuickbooksExport.h"  // ExchangeError
#include "data/store/PlanImports.h"

// Project plans exchanged with planning programs (Microsoft Project, ProjectLibre, GanttProject,
// Planner) in the XML form they all read and write. A project goes out with its tasks (dated and
// costed by their estimate or by the time recorded on them); a plan comes in as the project, its
// resources (materials as items, people as users with their hourly rate) and its tasks with their
// estimates. Money in the file is in hundredths, rates per hour, work as an XML duration.

struct PlanTask {
    int uid = 0;
    QString name;
    int outlineLevel = 1;
    bool summary = false;  // has outline children (told by the file or by the next task's level)
    QDateTime start, finish, actualStart, actualFinish;
    double durationHours = 0, workHours = 0, actualWorkHours = 0;
    double cost = 0, actualCost = 0;
};

struct PlanResource {
    int uid = 0, id = 0;
    QString name;
    bool work = true;          // a person; otherwise a material (or cost) resource
    double standardRate = 0;   // per hour
    double costPerUse = 0, actualCost = 0;
};

struct PlanAssignment {
    int taskUid = 0, resourceUid = 0;
};

struct ProjectPlan {
    QString name, title, comments;
    QDateTime currentDate;  // invalid when the file gives none
    std::vector<PlanTask> tasks;
    std::vector<PlanResource> resources;
    std::vector<PlanAssignment> assignments;
};

// The item ID of a material resource: CRC-32 (reflected polynomial 0xEDB88320, no inversions)
// started from the resource ID over as many bytes of the name's UTF-16LE form as the name has
// characters; the absolute value of the signed result in decimal.
QString ResourceItemID(int resourceID, const QString& name);

// The project a plan belongs to: its title, without the extension when the title is the file
// name (letter case aside); the file's base name when the plan has no title.
QString PlanProjectID(const QString& title, const QString& fileName);

// The project's description; throws ExchangeError for an unknown project.
QString ProjectDescriptionOf(const QString& projectID);
// The plan of a project as the export writes it. Throws ExchangeError for an unknown project.
ProjectPlan PlanOfProject(const QString& projectID);
// The file's text for a plan.
QByteArray PlanXml(const ProjectPlan& plan);
// Writes the project's plan to path (through the atomic writer); how many tasks went in.
int ExportProjectPlan(const QString& projectID, const QString& path);

// Reads a plan file; throws ExchangeError with a message naming what could not be read.
ProjectPlan ReadPlanXml(const QByteArray& data);
// What the plan puts into the tables. `now` stands in for a plan without a current date.
PlanImport PlanImportOf(const ProjectPlan& plan, const QString& fileName, const QDateTime& now);
// Reads the file and writes its plan in one transaction; nothing changes on an error.
PlanImportOutcome ImportProjectPlan(const QString& path);
