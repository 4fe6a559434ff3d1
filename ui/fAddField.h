#pragma once
#include <QString>

#include "ui/RecordWindow.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TAccountCombo;

// Quick creation of one client, project or task (ID, name and rate) from the clock windows.
class TfrmAddField : public TRecordWindow {
    Q_OBJECT
public:
    enum Term { Project = 1, Task = 2, Client = 3 };

    explicit TfrmAddField(int term, QWidget* parent = nullptr, const QString& projectToSelect = {});

    int iTerm = Project;
    QString sID2;
    // The ID written by OK; empty until then.
    QString NewID() const { return m_newID; }

    QLabel* lblHeading = nullptr;
    QLabel *lblID = nullptr, *lblDescription = nullptr, *lblRate = nullptr, *lblParent = nullptr;
    QLineEdit *edtID = nullptr, *edtDescription = nullptr, *edtRate = nullptr;
    TAccountCombo* cboParent = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

    // Checks the fields and writes the record; the dialog closes with Accepted on success.
    void btnOKClick();

private:
    // Translates, then writes the texts made of the firm's terms over the translated ones.
    void Prepare();
    QString m_newID;
};

// Shows the dialog modally and gives the new ID, or an empty text when it was cancelled.
// preset fills the ID and description boxes; sID2 is the project a new task starts under.
QString AddAccount(int iTerm, const QString& preset = {}, const QString& sID2 = {}, QWidget* parent = nullptr);
