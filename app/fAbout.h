/*
 * Declares the About window, a TRecordWindow built in its constructor.
 */
#pragma once
#include "ui/RecordWindow.h"

class TfrmAbout : public TRecordWindow {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);
};
