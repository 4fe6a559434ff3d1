#include "ui/AccountCombo.h"

#include <QBrush>
#include <QCompleter>
#include <QHeaderView>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QCoreApplication>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <cmath>

#include <QFontInfo>
#include <functional>
#include <utility>

#include "base/Prompt.h"
#include "data/DataFns.h"
#include "settings/Config.h"

namespace {
// The divider stays a solid line, selected or not.
class TAccountDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override
    {
        if (index.column() == 1) {
            p->fillRect(opt.rect, Qt::black);
            return;
        }
        QStyledItemDelegate::paint(p, opt, index);
    }
};

QColor TooltipYellow() { return QColor(0xFF, 0xFF, 0xE1); }

// Styles that open the list over the box, on the current row, work out that place by visiting
// every row: a tenth of a second and more on thousands of projects. The list drops below the box
// instead, as on Windows, which looks at the rows it shows only.
class TListBelowStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QStyle* ListBelowStyle()
{
    static QPointer<TListBelowStyle> style;
    if (!style) {
        style = new TListBelowStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}
}  // namespace

TAccountModel::TAccountModel(QObject* parent) : QAbstractTableModel(parent) {}

int TAccountModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TAccountModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant TAccountModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto col = static_cast<size_t>(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
        return m_rows[static_cast<size_t>(index.row())][col];
    case Qt::BackgroundRole:
        return QBrush(Columns[col].Color);
    case Qt::ForegroundRole:
        // The backgrounds are fixed light colours, so the text must not follow a dark theme.
        return QBrush(Qt::black);
    case Qt::FontRole:
        return Columns[col].Font;
    default:
        return {};
    }
}

void TAccountModel::ReplaceRows(std::vector<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    ++m_generation;
    endResetModel();
}

void TAccountModel::AppendRow(Row row)
{
    const int n = rowCount();
    beginInsertRows({}, n, n);
    m_rows.push_back(std::move(row));
    ++m_generation;
    endInsertRows();
}

void TAccountView::keyboardSearch(const QString& search)
{
    if (SearchEnabled)
        QTreeView::keyboardSearch(search);
}

TAccountCombo::TAccountCombo(QWidget* parent) : QComboBox(parent), m_model(new TAccountModel(this))
{
    m_model->Columns[0] = {DesignWidth0, QColor(Qt::white), font()};
    m_model->Columns[1] = {1, QColor(Qt::black), font()};
    m_model->Columns[2] = {DesignWidth2, TooltipYellow(), font()};

    setModel(m_model);
    // Its rows are accounts, not texts: a language file leaves them alone.
    setProperty("tag", -1);
    setMaxVisibleItems(20);
    // The closed box follows the layout, not the longest of thousands of names (see sizeHint).
    setMinimumContentsLength(12);
    setCurrentIndex(-1);
}

QSize TAccountCombo::sizeHint() const
{
    // Sized by the least contents length with room for an icon, as the adjust policy of that name
    // would; setting that policy would make the drop-down list at once.
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QFontMetrics fm = fontMetrics();
    const QSize icon = iconSize();
    const QSize contents(minimumContentsLength() * fm.horizontalAdvance(QLatin1Char('X')) + icon.width() + 4,
                         std::max({int(std::ceil(QFontMetricsF(fm).height())), 14, icon.height()}) + 2);
    return style()->sizeFromContents(QStyle::CT_ComboBox, &opt, contents, this);
}

QSize TAccountCombo::minimumSizeHint() const { return sizeHint(); }

TAccountView* TAccountCombo::View() const
{
    if (m_view)
        return m_view;
    auto* self = const_cast<TAccountCombo*>(this);
    m_view = new TAccountView(self);
    m_view->setRootIsDecorated(false);
    m_view->setHeaderHidden(true);
    m_view->setUniformRowHeights(true);
    m_view->setItemsExpandable(false);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setTextElideMode(Qt::ElideRight);
    m_view->setIndentation(0);
    m_view->header()->setMinimumSectionSize(1);
    m_view->header()->setStretchLastSection(false);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setItemDelegate(new TAccountDelegate(m_view));
    m_view->SearchEnabled = m_autoFill;
    {
        // Setting the view moves the current row onto it; that is no change of selection.
        const QSignalBlocker block(self);
        const int keep = currentIndex();
        self->setView(m_view);
        // Any change of style makes the list, so it waits for the list.
        self->setStyle(ListBelowStyle());
        self->setCurrentIndex(keep);
    }
    self->ApplyColumnWidths();
    return m_view;
}

void TAccountCombo::SetReadWhenNeeded(bool on)
{
    m_readWhenNeeded = on;
    if (!on)
        ReadPendingList();
}

void TAccountCombo::ListLater(LaterList list)
{
    {
        const QSignalBlocker block(this);
        m_model->ReplaceRows({TAccountModel::Row{}});
        setCurrentIndex(-1);
    }
    m_later = std::move(list);
    ApplyColumnWidths();
}

void TAccountCombo::ReadPendingList() const
{
    if (!m_later)
        return;
    auto* self = const_cast<TAccountCombo*>(this);
    const int keepIndex = currentIndex();
    const QString keep = SelectedID();
    // Taken first: the read goes through the row functions, which would read it again.
    const LaterList later = std::move(*self->m_later);
    self->m_later.reset();
    const QSignalBlocker block(self);
    later.read();
    // The blank row keeps its place; a selected account is found by its ID.
    if (keepIndex == 0 || !keep.isEmpty())
        self->SetItemIndex(keepIndex == 0 ? 0 : FindListIndex(keep, this));
}

QString TAccountCombo::SelectedID() const
{
    // A pending list holds its selected row (or none), so the rows held are the answer.
    const int i = m_later ? currentIndex() : ItemIndex();
    if (i < 0 || i >= (m_later ? m_model->rowCount() : RowCount()))
        return {};
    return m_later ? m_model->RowAt(i)[static_cast<size_t>(IDColumn())] : Cell(i, IDColumn());
}

std::optional<TAccountModel::Row> TAccountCombo::PendingRow(const QString& id) const
{
    if (id.isEmpty())
        return std::nullopt;
    try {
        auto row = m_later->row(id);
        // The list's rows are matched by their exact text, whatever the database's comparison.
        if (row && (*row)[static_cast<size_t>(IDColumn())] == id)
            return row;
    } catch (const std::exception&) {
        // The whole list's read shows the error, as a fill does.
        ReadPendingList();
    }
    return std::nullopt;
}

bool TAccountCombo::SelectID(const QString& id)
{
    std::optional<TAccountModel::Row> row;
    if (m_later)
        row = PendingRow(id);
    // Not pending (or no longer, when the look-up failed and the whole list was read): the rows are held.
    if (!m_later) {
        const int i = FindListIndex(id, this);
        SetItemIndex(i);
        return i >= 0;
    }
    const QSignalBlocker block(this);
    if (!row) {
        setCurrentIndex(-1);
        return false;
    }
    m_model->ReplaceRows({TAccountModel::Row{}, *row});
    setCurrentIndex(1);
    return true;
}

bool TAccountCombo::ListsID(const QString& id) const
{
    if (id.isEmpty())
        return false;
    const bool listed = m_later && PendingRow(id).has_value();
    // No longer pending when the look-up failed and the whole list was read instead.
    return m_later ? listed : FindListIndex(id, this) >= 0;
}

void TAccountCombo::BeginUpdate()
{
    // A pending list's rows are where the update starts.
    ReadPendingList();
    if (m_updating++ == 0) {
        m_pending.clear();
        for (int r = 0; r < m_model->rowCount(); ++r)
            m_pending.push_back(m_model->RowAt(r));
    }
}

void TAccountCombo::EndUpdate()
{
    if (m_updating == 0 || --m_updating > 0)
        return;
    {
        const QSignalBlocker block(this);
        m_model->ReplaceRows(std::move(m_pending));
        setCurrentIndex(-1);
    }
    m_pending.clear();
    ApplyColumnWidths();
}

void TAccountCombo::ClearRows()
{
    m_later.reset();
    if (m_updating) {
        m_pending.clear();
        return;
    }
    const QSignalBlocker block(this);
    m_model->ReplaceRows({});
    setCurrentIndex(-1);
}

void TAccountCombo::AddRow(const QString& c0, const QString& c1, const QString& c2)
{
    if (m_updating) {
        m_pending.push_back({c0, c1, c2});
        return;
    }
    ReadPendingList();
    const QSignalBlocker block(this);
    const int keep = currentIndex();
    m_model->AppendRow({c0, c1, c2});
    setCurrentIndex(keep);
}

int TAccountCombo::RowCount() const
{
    ReadPendingList();
    return m_updating ? static_cast<int>(m_pending.size()) : m_model->rowCount();
}

int TAccountCombo::ItemIndex() const
{
    ReadPendingList();
    return currentIndex();
}

QString TAccountCombo::Cell(int row, int column) const
{
    ReadPendingList();
    if (row < 0 || row >= RowCount() || column < 0 || column > 2)
        return {};
    const auto& r = m_updating ? m_pending[static_cast<size_t>(row)] : m_model->RowAt(row);
    return r[static_cast<size_t>(column)];
}

void TAccountCombo::SetItemIndex(int index)
{
    if (index < 0 && m_later) {
        // Selecting none needs no rows.
        SelectID(QString());
        return;
    }
    ReadPendingList();
    const QSignalBlocker block(this);
    setCurrentIndex(index >= 0 && index < m_model->rowCount() ? index : -1);
}

void TAccountCombo::SetColumnWidth(int column, int width)
{
    ReadPendingList();
    m_model->Columns[static_cast<size_t>(column)].Width = width;
    ApplyColumnWidths();
}

int TAccountCombo::DisplayWidth(int column) const
{
    ReadPendingList();
    const TColumnDef& def = m_model->Columns[static_cast<size_t>(column)];
    if (column != 2)
        return def.Width;
    // Column 0 follows the fill's width rule; the last column must still show whole names.
    // Measured once per fill: opening the list again costs nothing.
    if (m_widestOf != m_model->Generation()) {
        const QFontMetrics fm(def.Font);
        int widest = 0;
        for (int r = 0; r < m_model->rowCount(); ++r)
            widest = std::max(widest, fm.horizontalAdvance(m_model->RowAt(r)[2]));
        m_widest = widest;
        m_widestOf = m_model->Generation();
    }
    return std::max(def.Width, std::min(m_widest + 12, 900));
}

void TAccountCombo::ApplyColumnWidths(bool measure)
{
    // Measuring thousands of names is left until the list is actually opened.
    if (!m_view)
        return;
    for (int c = 0; c < 3; ++c)
        m_view->setColumnWidth(c, measure ? DisplayWidth(c) : m_model->Columns[static_cast<size_t>(c)].Width);
}

void TAccountCombo::SetAutoFill(bool on)
{
    m_autoFill = on;
    if (m_view)
        m_view->SearchEnabled = on;
}

void TAccountCombo::showPopup()
{
    ReadPendingList();
    View();
    ApplyColumnWidths(true);
    int total = 0;
    for (int c = 0; c < 3; ++c)
        total += m_view->columnWidth(c);
    total += m_view->verticalScrollBar()->sizeHint().width() + 2 * m_view->frameWidth() + 4;
    m_view->setMinimumWidth(total);
    QComboBox::showPopup();
    QWidget* popup = m_view->window();
    if (popup && popup != window() && popup->width() < total) {
        QRect g = popup->geometry();
        g.setWidth(total);
        if (const QScreen* s = screen()) {
            const QRect avail = s->availableGeometry();
            if (g.right() > avail.right())
                g.moveRight(avail.right());
            if (g.left() < avail.left())
                g.moveLeft(avail.left());
        }
        popup->setGeometry(g);
    }
}

void TAccountCombo::keyPressEvent(QKeyEvent* e)
{
    const bool typed = !e->text().isEmpty() && e->text().at(0).isPrint() &&
                       !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typed && !m_autoFill) {
        e->ignore();
        return;
    }
    // Keys that move the selection or search the list need its rows; moving on does not.
    switch (e->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
        break;
    default:
        ReadPendingList();
    }
    // Type-ahead searches through the list's view.
    if (typed)
        View();
    QComboBox::keyPressEvent(e);
}

void TAccountCombo::wheelEvent(QWheelEvent* e)
{
    ReadPendingList();
    QComboBox::wheelEvent(e);
}

int IDColumn() { return Config && Config->IDsInFirstColumn ? 0 : 2; }

QString GetSelectedID(const TAccountCombo* cbo) { return cbo ? cbo->SelectedID() : QString(); }

int FindListIndex(const QString& text, const TAccountCombo* cbo)
{
    if (!cbo || text.isEmpty())
        return -1;
    const int col = IDColumn();
    for (int r = cbo->RowCount() - 1; r >= 0; --r)
        if (cbo->Cell(r, col) == text)
            return r;
    return -1;
}

void SwapListColumns(TAccountCombo* cbo, int a, int b)
{
    if (!cbo || a < 0 || b < 0 || a > 2 || b > 2)
        return;
    std::swap(cbo->Column(a), cbo->Column(b));
    cbo->ClearRows();
    cbo->SetColumnWidth(0, cbo->Column(0).Width);
}

bool SelectByID(TAccountCombo* cbo, const QString& id) { return cbo->SelectID(id); }

void SelectKeeping(TAccountCombo* cbo, const QString& id)
{
    if (id.isEmpty()) {
        cbo->SetItemIndex(-1);
        return;
    }
    if (SelectByID(cbo, id))
        return;
    const bool idFirst = IDColumn() == 0;
    cbo->AddRow(idFirst ? id : QString(), QString(), idFirst ? QString() : id);
    cbo->SetItemIndex(cbo->RowCount() - 1);
}

void SetCommentTypeAhead(QComboBox* box, bool on)
{
    if (!on) {
        box->setCompleter(nullptr);
        return;
    }
    auto* completer = new QCompleter(box->model(), box);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::InlineCompletion);
    box->setCompleter(completer);
}

// ---------------------------------------------------------------- account lists

namespace {

int ListFontSize(const TAccountCombo* cbo)
{
    const int pt = cbo->font().pointSize();
    return pt > 0 ? pt : QFontInfo(cbo->font()).pointSize();
}

// A row as the list shows it: the ID first or last.
TAccountModel::Row RowOf(const AccountListRow& r)
{
    if (Config->IDsInFirstColumn)
        return {r.id, QString(), r.text};
    return {r.text, QString(), r.id};
}

void ShowList(TAccountCombo* cbo, const AccountList& list)
{
    for (const QString& m : list.missingTexts)
        ShowMessageBox(m, MsgIcon::Warning);
    const bool idsFirst = Config->IDsInFirstColumn;
    const int charWidth = ListFontSize(cbo) + 2;
    int longest = 0;
    // Rows reach the selector in one step.
    cbo->BeginUpdate();
    cbo->ClearRows();
    cbo->AddRow(QString(), QString(), QString());
    for (const AccountListRow& r : list.rows) {
        const QString& first = idsFirst ? r.id : r.text;
        if (first.size() > longest) {
            longest = static_cast<int>(first.size());
            cbo->Column(0).Width = charWidth * longest;
        }
        const TAccountModel::Row row = RowOf(r);
        cbo->AddRow(row[0], row[1], row[2]);
    }
    cbo->EndUpdate();
}

void FillShowingErrors(TAccountCombo* cbo, const std::function<AccountList()>& read)
{
    if (!cbo)
        return;
    try {
        ShowList(cbo, read());
    } catch (const std::exception& e) {
        ShowMessageBox(QString::fromUtf8(e.what()), MsgIcon::Warning);
    }
}

// At once, or when the rows are first needed, by the selector's setting.
void Fill(TAccountCombo* cbo, std::function<AccountList()> read,
          std::function<std::optional<AccountListRow>(const QString&)> listed)
{
    if (!cbo)
        return;
    if (!cbo->ReadsWhenNeeded()) {
        FillShowingErrors(cbo, read);
        return;
    }
    cbo->ListLater({[cbo, read = std::move(read)] { FillShowingErrors(cbo, read); },
                    [listed = std::move(listed)](const QString& id) -> std::optional<TAccountModel::Row> {
                        const auto row = listed(id);
                        return row ? std::optional(RowOf(*row)) : std::nullopt;
                    }});
}

}  // namespace

void FillClients(TAccountCombo* cbo, ListFor use)
{
    Fill(cbo, [=] { return ReadClientList(use); }, [=](const QString& id) { return ListedClient(id, use); });
}

void FillProjects(TAccountCombo* cbo, const QString& clientID, bool limitToClient, ListFor use)
{
    Fill(
        cbo, [=] { return ReadProjectList(clientID, limitToClient, use); },
        [=](const QString& id) { return ListedProject(id, clientID, limitToClient, use); });
}

void FillTasks(TAccountCombo* cbo, const QString& projectID, ListFor use)
{
    Fill(cbo, [=] { return ReadTaskList(projectID, use); }, [=](const QString& id) { return ListedTask(id, projectID, use); });
}

void FillItems(TAccountCombo* cbo)
{
    if (cbo)
        ShowList(cbo, ReadItemList());
}

void FillLogins(QComboBox* cbo)
{
    QStringList l;
    FillLogins(l);
    cbo->clear();
    cbo->addItems(l);
}

void FillReportLogins(QComboBox* cbo)
{
    QStringList l;
    FillReportLogins(l);
    cbo->clear();
    cbo->addItems(l);
}
