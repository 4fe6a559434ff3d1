/*
 * Splits a script into statements with a small state machine. A ";" ends a statement only in the
 * Plain state, and quotes, brackets and comments each hide it until they close. Statements are
 * trimmed, empty ones are dropped, and comments stay inside the statement text. For example, "a;
 * 'x;y'; -- c;\n b" gives "a", "'x;y'" and "-- c;\n b".
 */
#include "data/SqlScriptText.h"

QStringList SplitSqlScript(const QString& script)
{
    QStringList out;
    QString cur;
    enum { Plain, Single, Double, Bracket, Line, Block } st = Plain;
    for (int i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        const QChar n = i + 1 < script.size() ? script.at(i + 1) : QChar();
        switch (st) {
        case Plain:
            if (c == QLatin1Char(';')) {
                if (!cur.trimmed().isEmpty())
                    out << cur.trimmed();
                cur.clear();
                continue;
            }
            if (c == QLatin1Char('\'')) st = Single;
            else if (c == QLatin1Char('"')) st = Double;
            else if (c == QLatin1Char('[')) st = Bracket;
            else if (c == QLatin1Char('-') && n == QLatin1Char('-')) st = Line;
            else if (c == QLatin1Char('/') && n == QLatin1Char('*')) st = Block;
            break;
        case Single: if (c == QLatin1Char('\'')) st = Plain; break;
        case Double: if (c == QLatin1Char('"')) st = Plain; break;
        case Bracket: if (c == QLatin1Char(']')) st = Plain; break;
        case Line: if (c == QLatin1Char('\n')) st = Plain; break;
        case Block:
            if (c == QLatin1Char('*') && n == QLatin1Char('/')) {
                cur += c;
                cur += n;
                ++i;
                st = Plain;
                continue;
            }
            break;
        }
        cur += c;
    }
    if (!cur.trimmed().isEmpty())
        out << cur.trimmed();
    return out;
}
