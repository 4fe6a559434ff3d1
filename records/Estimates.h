#pragma once
#include <QDate>
#include <QString>
#include <QVariantList>
#include <optional>

#include "data/PagedList.h"
#include "data/store/Estimates.h"

// Estimates of a login's work on an account, and the notice mailed when one nears completion.
// Storage throws DbError; the checks say their warning themselves (base/Prompt.h).

// The widths of the boxes a person types into.
constexpr int kMaxEstimateDescription = 40;
constexpr int kMaxEstimateEMail = 50;


namespace Estimates {

// The list the window shows, in ID order: every estimate, or the login's own when security is
// on and the login is no administrator. Columns: EstID, Description, LoginID, ClientID,
// ProjectID, TaskID, EstHrs, ActHrs, EstCost, ActCost, the four dates, Priority, Status, EMail,
// Notified.
TPagedList* NewList(QObject* parent = nullptr);
SqlCondition ListCondition();

std::optional<EstimateRow> Find(qint64 id);

}  // namespace Estimates

// "Manage Esti&mates": refused to a non-administrator while security and DataReadOnly are on.
bool MayOpenEstimates();
// Edit and Delete of a loaded estimate.
bool MayEditEstimates();

// The "&Delete" button: the unsaved-changes question (when there are changes), the delete
// question, then the delete. True when the estimate was deleted. Throws DbError.
bool DeleteShownEstimate(qint64 id, bool unsavedChanges);
// The list menu's delete of the row whose first column is idText: one question. True when a
// row was deleted. Throws DbError.
bool DeleteListedEstimate(const QString& idText);

// --- Boxes of the window ---

// Leaving an hours or cost box: the first number in it with 2 decimals, in the locale's form.
QString TwoDecimalsText(const QString& text);
// How a save rewrites the hours, Priority and Status boxes: the whole number in front.
QString WholeNumberText(const QString& text);

// The quick address test: refuses what is plainly no mail address.
bool PassesQuickAddressTest(const QString& address);

// The boxes of the window as typed.
struct EstimateEdit {
    QString idText;  // the ID label: empty for a new estimate
    QString description, loginID, clientID, projectID, taskID;
    QString estHrs, actHrs, estCost, actCost;
    QDate estStart, estFinish, actStart, actFinish;
    QString priority, status, eMail;
    bool notified = false;
};

// The box a refused save points at.
enum class EstimateField { None, Priority, Status, EstStart, ActStart, EMail };
// The first check the edit fails, its warning shown; None when it may be saved.
EstimateField CheckEstimate(const EstimateEdit& edit);
// The edit as it is stored, its boxes rewritten the way a save shows them.
EstimateRow EstimateOfEdit(const EstimateEdit& edit);

struct EstimateSave {
    EstimateField refused = EstimateField::None;  // a check failed
    bool declined = false;                         // the replace question was answered No
    qint64 id = -1;                                // the stored ID on success
    bool Saved() const { return id >= 0; }
};
// The checks, then (for a stored estimate shown while Delete is disabled) the replace
// question, then the write. Throws DbError.
EstimateSave SaveEstimate(const EstimateEdit& edit, bool deleteEnabled);

// --- Completion ---

struct Completion {
    double ratio = 0;  // hours spent / estimated hours; 0 without an estimate
    QString address;   // the notice address of the estimate; empty without one
};
// The share of the estimated hours spent on the account, from its first estimate not yet
// notified. When a notice is due (an address and at least 0.75) that estimate is marked
// notified, so a notice comes once. Throws DbError.
Completion EstimateCompletion(const QString& client, const QString& project, const QString& task);

constexpr double kNoticeRatio = 0.75;

// The sender when DefaultFromEMailAddress is empty: the user at the domain of the mail host.
QString DefaultSenderAddress(const QString& user, const QString& mailHost);
// "Project P1 is 80.00 % complete."
QString CompletionNoticeBody(const QString& project, double ratio);
// After a punch-out of the account: when a notice is due, the shared mail object holds it and
// the result is true (the window shows the mail window then). Throws DbError.
bool PrepareCompletionNotice(const QString& client, const QString& project, const QString& task);
