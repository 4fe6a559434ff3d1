#pragma once

#include <QDate>
#include <QString>

class QWidget;

enum class TPrintType { ptPrint, ptPreview, ptEMail };

// The billing window's hidden report runner: prints or previews the invoice template for one
// invoice (empty: allocate a number) over the client and dates given. False when nothing printed.
bool PrintInvoiceReport(QWidget* parent, const QString& clientID, const QDate& from, const QDate& to,
                        const QString& invoice, TPrintType type);
