#pragma once
#include <QStringList>

#include "ui/RecordWindow.h"

class QCheckBox;
class QLabel;
class QPushButton;

// Tips about the program, one at a time, from the tip StartingTip names. The box says whether
// the window comes up at start; both are kept in the user's settings as they change, and saved
// when the window closes.
class TfrmTips : public TRecordWindow {
    Q_OBJECT
public:
    // Without tips given, the shipped ones.
    explicit TfrmTips(QWidget* parent = nullptr, const QStringList& tips = {});

    int ShownTip() const { return m_tip; }  // 1-based; 0 when there are none
    QLabel* lblTip;

protected:
    void done(int r) override;

private:
    void ShowTip(int number);

    QStringList m_tips;
    int m_tip = 0;
    QLabel* lblDidYouKnow;
    QLabel* lblTipNumber;
    QCheckBox* chkShowTips;
    QPushButton* btnPrevious;
    QPushButton* btnNext;
    QPushButton* btnClose;
};

// Opens the tips window beside owner, or brings up the one already open; it stays open while
// the user goes on working.
TfrmTips* ShowTipsWindow(QWidget* owner);
