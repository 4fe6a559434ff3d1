#pragma once
#include <QString>

class QWidget;

// Translates windows by objectName and messages by their English text from ".lng" files.
class TLocalizer {
public:
    QString LanguageFile;

    void TranslateForm(QWidget* frm);
    QString TranslateText(const QString& sText);
};

extern TLocalizer* Localizer;

// The one translation call for every message the program shows.
QString Translate(const QString& text);
