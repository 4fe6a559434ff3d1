#pragma once
#include "app/HoursConverter.h"
#include "ui/RecordWindow.h"

class QFrame;
class QLineEdit;
class QToolButton;

// "Convert Time to Hours": elapsed time as H:M:S into decimal hours and back, and a number box
// with a pocket calculator that keeps nothing.
class TfrmConvert : public TRecordWindow {
    Q_OBJECT
public:
    explicit TfrmConvert(QWidget* parent = nullptr);

    // The calculator's keypad, opened below its box (also by F4 or Alt+Down in the box).
    void ShowCalculator();
    QFrame* Keypad() const { return m_keypad; }
    void FocusCalculator();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void HmsLeft();
    void HoursLeft();
    void Key(QChar key);

    TPocketCalculator m_calc;
    QLineEdit* edtHMS;
    QLineEdit* edtHours;
    QLineEdit* edtCalc;
    QToolButton* btnCalc;
    QFrame* m_keypad;
};

// calculator: the calculator box has the focus (the View menu's "Calculator").
void ShowConvert(QWidget* parent, bool calculator);
