#pragma once
#include "mail/MailSender.h"
#include "ui/RecordWindow.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// Shows the message the caller put into the shared mail object for the user to check, change
// and send. Stays open after sending; Cancel closes it.
class TfrmMail : public TRecordWindow {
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
    void FormShow() override;

private:
    void ChooseFile();
};

// Shown while a message goes out on a worker thread: the dialogue's latest step and Cancel.
// Closes itself when the send ends; Cancel (or Escape, or closing it) asks the send to stop and
// the window stays until it has.
class TfrmMailProgress : public TRecordWindow {
    Q_OBJECT
public:
    explicit TfrmMailProgress(QWidget* parent = nullptr);

    void AddStatus(const QString& line);
    void Finish();
    void reject() override;

    QLabel *lblSending, *lblStep;
    QProgressBar* prgSending;
    QPushButton* btnCancel;

signals:
    void cancelRequested();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    bool m_finished = false;
};

// Runs the send on a worker thread behind a modal progress window, so no window freezes while a
// server is slow or silent. `status` gets each step of the dialogue on this thread.
SmtpResult SendSmtpWithProgress(QWidget* parent, const SmtpMessage& message, const SmtpStatus& status = {});
// The same as a runner for SendEmail.
SmtpRunner SmtpRunnerWithProgress(QWidget* parent);
