#pragma once
#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Shows the message the caller put into the shared mail object for the user to check, change
// and send. Stays open after sending; Cancel closes it.
class TfrmMail : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMail(QWidget* parent = nullptr);

    void Send();
    // The log entry written to the data folder's "Quillpost.log" after a send.
    QString LogEntry() const;
    // "Zip Files|*.Zip|All Files|*.*" as a file dialog's filter list.
    static QString DialogFilter(const QString& pairs);

    QLineEdit *edtEMail, *edtCC, *edtBCC, *edtSubject, *edtFile;
    QPlainTextEdit *memBody, *memStatus;
    QPushButton *btnFile, *btnSend, *btnCancel;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ChooseFile();
    void AddStatus(const QString& line);
};
