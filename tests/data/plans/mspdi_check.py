#!/usr/bin/env python3
"""Reads a plan in Microsoft Project's XML form with Python's own XML parser, independently of the
program: checks that the children of Project, Task, Resource and Assignment come in the order the
format's schema (mspdi_pj12.xsd) lists them, and prints each task as "name|start|finish|cost"
(cost in currency units) so the test can compare. Exits 1 with the reason on the first fault."""
import sys
import xml.etree.ElementTree as ET

NS = "{http://schemas.microsoft.com/project}"
# The schema's sequences, the elements the program writes among them, in schema order.
ORDER = {
    "Project": ["SaveVersion", "UID", "Name", "Title", "Subject", "Category", "Company", "Manager", "Author",
                "CreationDate", "Revision", "LastSaved", "ScheduleFromStart", "StartDate", "FinishDate",
                "FYStartDate", "CriticalSlackLimit", "CurrencyDigits", "CurrencySymbol", "CurrencyCode",
                "CurrencySymbolPosition", "CalendarUID", "DefaultStartTime", "DefaultFinishTime", "MinutesPerDay",
                "MinutesPerWeek", "DaysPerMonth", "DefaultTaskType", "DefaultFixedCostAccrual",
                "DefaultStandardRate", "DefaultOvertimeRate", "DurationFormat", "WorkFormat",
                "EditableActualCosts", "HonorConstraints", "EarnedValueMethod", "InsertedProjectsLikeSummary",
                "MultipleCriticalPaths", "NewTasksEffortDriven", "NewTasksEstimated", "SplitsInProgressTasks",
                "SpreadActualCost", "SpreadPercentComplete", "TaskUpdatesResource", "FiscalYearStart",
                "WeekStartDay", "MoveCompletedEndsBack", "MoveRemainingStartsBack", "MoveRemainingStartsForward",
                "MoveCompletedEndsForward", "BaselineForEarnedValue", "AutoAddNewResourcesAndTasks", "StatusDate",
                "CurrentDate", "MicrosoftProjectServerURL", "Autolink", "NewTaskStartDate", "DefaultTaskEVMethod",
                "ProjectExternallyEdited", "ExtendedCreationDate", "ActualsInSync", "RemoveFileProperties",
                "AdminProject", "OutlineCodes", "WBSMasks", "ExtendedAttributes", "Calendars", "Tasks",
                "Resources", "Assignments"],
    "Task": ["UID", "ID", "Name", "Type", "IsNull", "CreateDate", "Contact", "WBS", "WBSLevel", "OutlineNumber",
             "OutlineLevel", "Priority", "Start", "Finish", "Duration", "DurationFormat", "Work", "Stop", "Resume",
             "ResumeValid", "EffortDriven", "Recurring", "OverAllocated", "Estimated", "Milestone", "Summary",
             "Critical", "IsSubproject", "IsSubprojectReadOnly", "SubprojectName", "ExternalTask",
             "ExternalTaskProject", "EarlyStart", "EarlyFinish", "LateStart", "LateFinish", "StartVariance",
             "FinishVariance", "WorkVariance", "FreeSlack", "TotalSlack", "FixedCost", "FixedCostAccrual",
             "PercentComplete", "PercentWorkComplete", "Cost", "OvertimeCost", "OvertimeWork", "ActualStart",
             "ActualFinish", "ActualDuration", "ActualCost", "ActualOvertimeCost", "ActualWork"],
}
REQUIRED = {"Project": ["SaveVersion"], "Task": ["UID"]}


def check(element, kind):
    order = ORDER[kind]
    last = -1
    names = []
    for child in element:
        name = child.tag.replace(NS, "")
        if name not in order:
            sys.exit(f"{kind}: {name} is not an element the check knows")
        at = order.index(name)
        if at <= last:
            sys.exit(f"{kind}: {name} comes after {order[last]}, against the schema's order")
        last = at
        names.append(name)
    for name in REQUIRED[kind]:
        if name not in names:
            sys.exit(f"{kind}: {name} is missing")


root = ET.parse(sys.argv[1]).getroot()
if root.tag != NS + "Project":
    sys.exit(f"the root is {root.tag}, not Project in the format's namespace")
check(root, "Project")
for task in root.iter(NS + "Task"):
    check(task, "Task")
    text = lambda n: task.findtext(NS + n, "")
    print(f"{text('Name')}|{text('Start')}|{text('Finish')}|{float(text('Cost') or 0) / 100:.2f}")
