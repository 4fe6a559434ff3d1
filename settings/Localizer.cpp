#include "settings/Localizer.h"

#include "settings/Config.h"

TLocalizer* Localizer = nullptr;

void TLocalizer::TranslateForm(QWidget*) {}

QString TLocalizer::TranslateText(const QString& sText) { return sText; }

QString Translate(const QString& text)
{
    if (!Config || !Localizer || Config->Language.compare(QLatin1String("English"), Qt::CaseInsensitive) == 0)
        return text;
    QString r = Localizer->TranslateText(text);
    return r.isEmpty() ? text : r;
}
