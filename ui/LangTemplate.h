#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Windows whose texts go into the language-file template. A window's .cpp registers itself:
//   static const bool registered = RegisterTranslatableWindow("frmLogin", [] { return new TfrmLogin; });
using TranslatableWindowFactory = std::function<QWidget*()>;
bool RegisterTranslatableWindow(const QString& name, TranslatableWindowFactory factory);
QStringList RegisteredTranslatableWindows();
// A new window of a registered name, made as the template makes it; null for an unknown name.
QWidget* MakeTranslatableWindow(const QString& name);

// Every message text the sources pass to Translate as a literal (collected at build time), and
// the shipped tips.
QStringList TranslatableMessages();

// The "Translations" keys of one window with its current (English) texts, in walk order.
QList<QPair<QString, QString>> WindowTranslationKeys(QWidget* frm);

// A complete language file: every registered window's keys and every message, English values.
QString LanguageTemplateText();
// Writes the template as UTF-8 with a byte-order mark. 0 on success, 1 on failure
// (the reason goes to stderr). Needs a QApplication, since the windows are created.
int WriteLanguageTemplate(const QString& path);
