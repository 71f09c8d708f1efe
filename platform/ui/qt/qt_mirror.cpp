#include "qt/qt_mirror.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <exception>
#include <functional>

#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/hosted.h"
#include "ui/message_box.h"
#include "ui/list_tree.h"
#include "ui/property_sheet.h"

namespace ui::qt {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Static texts show '&' mnemonics as plain text: "&&" is one ampersand.
QString label_text(const std::string& s) {
    QString out;
    QString in = qs(s);
    for (int i = 0; i < in.size(); ++i) {
        // A single '&' is dropped; for a pair one is kept, and the extra ++i steps over the second
        // so that it does not count as a new mnemonic. "&Save && exit" becomes "Save & exit".
        if (in[i] == '&') {
            if (i + 1 < in.size() && in[i + 1] == '&') out += '&', ++i;
            continue;
        }
        out += in[i];
    }
    return out;
}

// A combo box that tells the model before its list opens (the model's
// CBN_DROPDOWN handlers may fill the list).
class DropCombo : public QComboBox {
public:
    DropCombo(QWidget* parent, std::function<void()> on_drop) : QComboBox(parent), on_drop_(std::move(on_drop)) {}
    void showPopup() override {
        // This has to run before the base call, because the popup is laid out from the rows the
        // combo holds at that moment.
        if (on_drop_) on_drop_();
        QComboBox::showPopup();
    }

private:
    std::function<void()> on_drop_;
};

QIcon icon_for(const CImageList* images, int index) {
    // No image list, or an image of StockImage::None, gives a null icon, which the items show as
    // no picture.
    if (!images) return {};
    switch (images->image(index)) {
        case StockImage::Folder: return QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon);
        case StockImage::FolderOpen: return QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon);
        case StockImage::File: return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
        case StockImage::None: break;
    }
    return {};
}

bool is_ended(CWnd& w) {
    // The casts rest on the window type alone: whatever is not a Sheet is taken for a CDialog, so
    // only a top window may be passed in.
    if (w.window_type() == WindowType::Sheet) return static_cast<CPropertySheet&>(w).ended();
    return static_cast<CDialog&>(w).ended();
}

// Hands the rows a person selected in a list to its model, in ascending
// order; none selected is row -1.
template <class ListModel>
void select_rows(ListModel& model, QList<int> rows) {
    // Qt does not promise the selected items in row order. Only the lowest row is passed with
    // false as second argument: rows {5, 2} become user_select(2, false) and user_select(5, true).
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty()) model.user_select(-1);
    for (int i = 0; i < rows.size(); ++i) model.user_select(rows[i], i > 0);
}

}  // namespace

MirrorDialog::MirrorDialog(CWnd& model) : model_(model) {}

void MirrorDialog::reject() {
    // sync_sheet sets closing once the model has ended. Until then the request is only handed to
    // the model as a cancel, and the Qt dialog stays open if the model does not end.
    if (closing) {
        QDialog::reject();
        return;
    }
    if (model_.window_type() == WindowType::Sheet) {
        static_cast<CPropertySheet&>(model_).PressButton(PSBTN_CANCEL);
        return;
    }
    auto& dialog = static_cast<CDialog&>(model_);
    // A Cancel button gets an ordinary click, so its handlers run as if it had been pressed.
    // Without an IDCANCEL control, or if that control is no button, OnCancel is called directly.
    if (auto* cancel = dynamic_cast<CButton*>(dialog.GetDlgItem(IDCANCEL))) cancel->user_click();
    else dialog.OnCancel();
}

WindowMirror::WindowMirror(CWnd& top) : top_(top) {
    dialog_ = new MirrorDialog(top_);
    dialog_->setObjectName(top_.window_type() == WindowType::Sheet ? "sheet" : "dialog");
    dialog_->setWindowTitle(qs(top_.GetWindowText()));
    dialog_->setFont(font_for(top_));
    if (top_.window_type() == WindowType::Sheet) {
        build_sheet();
    } else {
        build_container(top_, dialog_);
    }
    // Children are placed at absolute positions with no layout to move them, so the size is fixed.
    // The minimum is 100 by 60: a model of 80 by 200 gets 100 by 200.
    dialog_->setFixedSize(std::max(top_.rect().Width(), 100), std::max(top_.rect().Height(), 60));
    // F1 is the help command of the window, with or without a Help button.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), dialog_);
    connect(help, &QShortcut::activated, this, [this] {
        // Exceptions must not pass through Qt's signal delivery, so they end here in a message
        // box.
        try {
            top_.OnHelp();
        } catch (const std::exception& e) {
            AfxMessageBox(std::string("Unexpected error: ") + e.what(), MB_OK | MB_ICONERROR);
        }
    });
}

// The dialog has no Qt parent to delete it. Its child widgets, page containers included, go with
// it.
WindowMirror::~WindowMirror() { delete dialog_; }

QFont WindowMirror::font_for(const CWnd& w) {
    QFont f = QApplication::font();
    const CFont& font = w.GetFont();
    if (!font.empty()) {
        f.setPointSizeF(font.point_tenths() / 10.0);
        if (QFontDatabase::hasFamily(qs(font.face()))) f.setFamily(qs(font.face()));
    }
    return f;
}

void WindowMirror::build_sheet() {
    auto& sheet = static_cast<CPropertySheet&>(top_);
    if (!sheet.IsWizardMode()) {
        tabs_ = new QTabBar(dialog_);
        tabs_->setObjectName("tabs");
        // Tabs are added in page order, so a tab index is also the page index used by
        // user_select_tab and GetActiveIndex.
        for (int i = 0; i < sheet.GetPageCount(); ++i) tabs_->addTab(label_text(sheet.GetPage(i)->caption()));
        CRect area = sheet.page_area();
        // The pane the pages lie on; pages made later are stacked above it.
        auto* pane = new QFrame(dialog_);
        pane->setFrameShape(QFrame::StyledPanel);
        pane->setGeometry(area.left - 2, area.top - 1, area.Width() + 4, area.Height() + 4);
        tabs_->setGeometry(area.left, area.top - 24, area.Width(), 24);
        // The tab bar was made before the pane and would lie under it. The two share the pixel row
        // at area.top - 1, so the bar is raised.
        tabs_->raise();
        // Connected only after the tabs were added: the first addTab makes its tab current, and
        // that signal would reach the model as a person's choice.
        connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
            if (syncing_) return;
            static_cast<CPropertySheet&>(top_).user_select_tab(index);
            // Marked even if the model stays on its page, because sync_sheet then puts the tab bar
            // back on the model's active index.
            sheet_dirty_ = true;
            schedule();
        });
    } else {
        // A line between the page and the buttons, as wizards have.
        auto* line = new QFrame(dialog_);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        CRect area = sheet.page_area();
        line->setGeometry(0, area.bottom + 4, sheet.rect().Width(), 2);
    }
    // Pages are not of type Control and are passed over here. sync_sheet makes their containers at
    // the first flush that finds them with a window.
    for (CWnd* child : sheet.children()) {
        if (child->window_type() == WindowType::Control) make_widget(*child, dialog_);
    }
    sheet_dirty_ = true;
}

void WindowMirror::build_container(CWnd& container, QWidget* parent) {
    for (CWnd* child : container.children()) {
        if (child->window_type() == WindowType::Control) make_widget(*child, parent);
    }
}

// Creates the widget for a control, connects its signals to the model, enters it in the maps and
// copies the first state. The handlers hold the control by reference, so it has to live as long as
// the widget can send signals.
QWidget* WindowMirror::make_widget(CWnd& c, QWidget* parent) {
    QWidget* w = nullptr;
    switch (c.control_kind()) {
        case ControlKind::PushButton: {
            auto* b = new QPushButton(parent);
            // Push buttons in a QDialog are auto-default unless told otherwise and would take over
            // Enter when focused. The default button is set in sync from the model's style
            // instead.
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, [this, &c] {
                if (!syncing_) static_cast<CButton&>(c).user_click();
            });
            w = b;
            break;
        }
        case ControlKind::CheckBox: {
            auto* b = new QCheckBox(parent);
            // clicked is not sent by setChecked, so copies do not come back through it. The box
            // has already flipped itself by now; the resync puts it right if the model decided
            // otherwise.
            connect(b, &QCheckBox::clicked, this, [this, &c] {
                if (syncing_) return;
                static_cast<CButton&>(c).user_click();
                resync_later(c);
            });
            w = b;
            break;
        }
        case ControlKind::RadioButton: {
            auto* b = new QRadioButton(parent);
            b->setAutoExclusive(false);   // the model keeps its groups exclusive
            connect(b, &QRadioButton::clicked, this, [this, &c] {
                if (syncing_) return;
                static_cast<CButton&>(c).user_click();
                resync_later(c);
            });
            w = b;
            break;
        }
        case ControlKind::GroupBox: w = new QGroupBox(parent); break;
        case ControlKind::Static: {
            auto* l = new QLabel(parent);
            l->setWordWrap(true);
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            w = l;
            break;
        }
        case ControlKind::Hosted:
            // The choice between list and frame is made once, when the widget is built. A control
            // without texts falls through to the plain frame, and sync then leaves it alone
            // because the widget is no QListWidget.
            if (HostedControl* hosted = c.GetHostedControl(); hosted && hosted->list_texts()) {
                // A hosted list: shown as a list box; a person's choice goes to the control.
                auto* lw = new QListWidget(parent);
                lw->setSelectionMode(QAbstractItemView::SingleSelection);
                connect(lw, &QListWidget::itemSelectionChanged, this, [this, &c, lw] {
                    if (syncing_) return;
                    if (HostedControl* h = c.GetHostedControl()) {
                        auto selected = lw->selectedItems();
                        // An emptied selection is not passed on; the resync below shows the
                        // control's own row again.
                        if (!selected.isEmpty()) h->user_select(lw->row(selected.front()));
                    }
                    resync_later(c);
                });
                w = lw;
                break;
            }
            [[fallthrough]];
        case ControlKind::Picture: {
            auto* f = new QFrame(parent);
            f->setFrameShape(QFrame::StyledPanel);
            f->setFrameShadow(QFrame::Sunken);
            w = f;
            break;
        }
        case ControlKind::Edit: {
            if (c.has_style(style::MultiLine)) {
                auto* e = new QPlainTextEdit(parent);
                // textChanged is also sent for setPlainText, unlike the textEdited signal used for
                // single lines, so syncing_ and the blocker in sync are needed to keep copied text
                // from returning as input.
                connect(e, &QPlainTextEdit::textChanged, this, [this, &c, e] {
                    if (!syncing_) static_cast<CEdit&>(c).user_set_text(e->toPlainText().toStdString());
                });
                w = e;
            } else {
                auto* e = new QLineEdit(parent);
                if (c.has_style(style::Password)) e->setEchoMode(QLineEdit::Password);
                connect(e, &QLineEdit::textEdited, this, [this, &c](const QString& text) {
                    if (!syncing_) static_cast<CEdit&>(c).user_set_text(text.toStdString());
                });
                w = e;
            }
            break;
        }
        case ControlKind::ComboBox: {
            auto& model = static_cast<CComboBox&>(c);
            auto* cb = new DropCombo(parent, [this, &model] {
                if (syncing_) return;
                model.user_dropdown();
                flush();   // the list the handlers filled, before it opens
            });
            cb->setEditable(model.is_editable());
            // Otherwise Enter in an editable combo would add the typed text as a row, while rows
            // may only come from the model.
            cb->setInsertPolicy(QComboBox::NoInsert);
            // activated is sent for a person's choice, even of the row already current, and not
            // for setCurrentIndex.
            connect(cb, QOverload<int>::of(&QComboBox::activated), this, [this, &model](int index) {
                if (syncing_) return;
                model.user_select(index);
                resync_later(model);
            });
            // lineEdit() is null unless the combo is editable, so this has to come after
            // setEditable.
            if (cb->lineEdit()) {
                connect(cb->lineEdit(), &QLineEdit::textEdited, this, [this, &model](const QString& text) {
                    if (!syncing_) model.user_set_text(text.toStdString());
                });
            }
            w = cb;
            break;
        }
        case ControlKind::ListBox:
        case ControlKind::CheckListBox: {
            auto& model = static_cast<CListBox&>(c);
            auto* lw = new QListWidget(parent);
            lw->setSelectionMode(model.is_multi() ? QAbstractItemView::ExtendedSelection
                                                  : QAbstractItemView::SingleSelection);
            connect(lw, &QListWidget::itemSelectionChanged, this, [this, &model, lw] {
                if (syncing_) return;
                QList<int> rows;
                for (auto* item : lw->selectedItems()) rows.push_back(lw->row(item));
                select_rows(model, std::move(rows));
                // sync clears and refills the list. It is queued because doing that here would
                // delete items while Qt is still delivering their signal.
                resync_later(model);
            });
            connect(lw, &QListWidget::itemChanged, this, [this, &model, lw](QListWidgetItem* item) {
                if (syncing_ || model.control_kind() != ControlKind::CheckListBox) return;
                auto& checks = static_cast<CCheckListBox&>(model);
                int row = lw->row(item);
                int check = item->checkState() == Qt::Checked ? 1 : 0;
                // itemChanged is sent for other item data as well as the check, so only a real
                // difference from the model is passed on.
                if (checks.GetCheck(row) != check) checks.user_set_check(row, check);
                resync_later(model);
            });
            w = lw;
            break;
        }
        case ControlKind::ListView: {
            auto& model = static_cast<CListCtrl&>(c);
            // The tree widget serves as a flat table: each row is a top-level item, so
            // indexOfTopLevelItem gives the model's row number.
            auto* tw = new QTreeWidget(parent);
            tw->setRootIsDecorated(false);
            tw->setSelectionMode(model.has_style(style::MultiSelect) ? QAbstractItemView::ExtendedSelection
                                                                     : QAbstractItemView::SingleSelection);
            tw->setAllColumnsShowFocus(true);
            connect(tw, &QTreeWidget::itemSelectionChanged, this, [this, &model, tw] {
                if (syncing_) return;
                QList<int> rows;
                for (auto* item : tw->selectedItems()) rows.push_back(tw->indexOfTopLevelItem(item));
                select_rows(model, std::move(rows));
                resync_later(model);
            });
            connect(tw, &QTreeWidget::itemChanged, this, [this, &model, tw](QTreeWidgetItem* item, int column) {
                // sync puts check boxes in column 0 only, so a change in another column cannot be
                // a check.
                if (syncing_ || column != 0 || !model.has_checkboxes()) return;
                int row = tw->indexOfTopLevelItem(item);
                bool check = item->checkState(0) == Qt::Checked;
                if (bool(model.GetCheck(row)) != check) model.user_set_check(row, check);
                resync_later(model);
            });
            w = tw;
            break;
        }
        case ControlKind::TreeView: {
            auto& model = static_cast<CTreeCtrl&>(c);
            auto* tw = new QTreeWidget(parent);
            tw->setHeaderHidden(true);
            tw->setRootIsDecorated(model.has_style(style::LinesAtRoot) || true);
            // sync stores the address of each node in the item's UserRole, and this turns it back
            // into a handle. It is valid only while the model keeps that node. A null item, sent
            // when nothing is current, gives a null handle.
            auto node_of = [](QTreeWidgetItem* item) {
                return item ? reinterpret_cast<HTREEITEM>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
            };
            connect(tw, &QTreeWidget::itemExpanded, this, [this, &model, node_of](QTreeWidgetItem* item) {
                if (syncing_) return;
                model.user_expand(node_of(item), true);
                resync_later(model);
            });
            connect(tw, &QTreeWidget::itemCollapsed, this, [this, &model, node_of](QTreeWidgetItem* item) {
                if (syncing_) return;
                model.user_expand(node_of(item), false);
                resync_later(model);
            });
            connect(tw, &QTreeWidget::currentItemChanged, this, [this, &model, node_of](QTreeWidgetItem* item) {
                if (syncing_) return;
                model.user_select(node_of(item));
            });
            w = tw;
            break;
        }
    }
    // The name lets a widget be found by control id: id 1001 is "ctl1001".
    w->setObjectName(QString("ctl%1").arg(c.GetDlgCtrlID()));
    w->installEventFilter(this);
    // This must come before the sync below, which finds the widget through widgets_ and returns at
    // once if it is not there.
    widgets_.insert(&c, w);
    model_of_.insert(w, &c);
    // The old value is put back rather than false: page controls are built inside flush, where
    // syncing_ is already true and has to stay so.
    bool was = syncing_;
    syncing_ = true;
    sync(c);
    syncing_ = was;
    return w;
}

bool WindowMirror::eventFilter(QObject* watched, QEvent* event) {
    // Focus can also move because a copy hides or disables a widget; such moves are not a person's
    // and do not reach the model. The event itself is not consumed, so the widget still handles
    // it.
    if (event->type() == QEvent::FocusIn && !syncing_) {
        if (CWnd* c = model_of_.value(watched, nullptr)) c->SetFocus();
    }
    return QObject::eventFilter(watched, event);
}

void WindowMirror::sync_common(CWnd& c, QWidget* w) {
    const CRect& r = c.rect();
    int height = r.Height();
    // In Win32 dialogs the height of a combo includes its opened list, while Qt wants the closed
    // box. A height of 100 becomes 24, and 20 stays 20.
    if (c.control_kind() == ControlKind::ComboBox) height = std::min(height, 24);
    w->setGeometry(r.left, r.top, std::max(r.Width(), 1), std::max(height, 1));
    w->setEnabled(c.IsWindowEnabled());
    w->setVisible(c.IsWindowVisible());
    w->setFont(font_for(c));
}

void WindowMirror::sync(CWnd& c) {
    QWidget* w = widgets_.value(&c, nullptr);
    if (!w) return;
    sync_common(c, w);
    // The blocker silences w alone, not its child objects or siblings, so callers hold syncing_ as
    // well.
    QSignalBlocker block(w);
    const QString text = qs(c.GetWindowText());
    switch (c.control_kind()) {
        case ControlKind::PushButton: {
            auto* b = static_cast<QPushButton*>(w);
            // Qt buttons read '&' as a mnemonic too, so the text goes in unconverted, unlike that
            // of a Static.
            b->setText(text);
            b->setDefault(c.has_style(style::DefaultButton));
            break;
        }
        case ControlKind::CheckBox:
        case ControlKind::RadioButton: {
            auto* b = static_cast<QAbstractButton*>(w);
            b->setText(text);
            b->setChecked(static_cast<CButton&>(c).GetCheck() == BST_CHECKED);
            // Radio buttons of a group change together.
            if (c.control_kind() == ControlKind::RadioButton && c.GetParent()) {
                // The loop does not look for the bounds of the group. It reads every radio button
                // under the same parent again, and one from another group just gets its own state
                // once more. Each needs its own blocker.
                for (CWnd* other : c.GetParent()->children()) {
                    if (other == &c || other->control_kind() != ControlKind::RadioButton) continue;
                    if (auto* ow = qobject_cast<QRadioButton*>(widgets_.value(other, nullptr))) {
                        QSignalBlocker b2(ow);
                        ow->setChecked(static_cast<CButton*>(other)->GetCheck() == BST_CHECKED);
                    }
                }
            }
            break;
        }
        case ControlKind::GroupBox: static_cast<QGroupBox*>(w)->setTitle(text); break;
        case ControlKind::Static: static_cast<QLabel*>(w)->setText(label_text(c.GetWindowText())); break;
        case ControlKind::Picture: break;
        case ControlKind::Hosted: {
            auto* lw = qobject_cast<QListWidget*>(w);
            HostedControl* hosted = c.GetHostedControl();
            if (!lw || !hosted || !hosted->list_texts()) break;
            lw->clear();
            const std::vector<std::string>& texts = *hosted->list_texts();
            for (std::size_t i = 0; i < texts.size(); ++i) {
                auto* item = new QListWidgetItem(qs(texts[i]), lw);
                // A selection of -1 matches no row, so the list is left with nothing selected.
                item->setSelected(int(i) == hosted->list_selection());
            }
            break;
        }
        case ControlKind::Edit: {
            if (auto* e = qobject_cast<QLineEdit*>(w)) {
                // Setting the text moves the cursor to the end and drops the undo history, so it
                // is skipped when the text already matches, as it normally does while a person
                // types.
                if (e->text() != text) e->setText(text);
                e->setReadOnly(c.has_style(style::ReadOnly));
            } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
                if (pe->toPlainText() != text) pe->setPlainText(text);
                pe->setReadOnly(c.has_style(style::ReadOnly));
            }
            break;
        }
        case ControlKind::ComboBox: {
            auto& model = static_cast<CComboBox&>(c);
            auto* cb = static_cast<QComboBox*>(w);
            QStringList items;
            for (const auto& i : model.items()) items << qs(i.text);
            QStringList now;
            for (int i = 0; i < cb->count(); ++i) now << cb->itemText(i);
            // Refilling resets the current row and would disturb an open list, so the rows are
            // replaced only if their texts differ.
            if (now != items) {
                cb->clear();
                cb->addItems(items);
            }
            // The order matters: setCurrentIndex writes the row's text into the edit field, or
            // empties it for -1, so the model's own text has to be set afterwards.
            cb->setCurrentIndex(model.GetCurSel());
            if (cb->isEditable() && cb->currentText() != text) cb->setEditText(text);
            break;
        }
        case ControlKind::ListBox:
        case ControlKind::CheckListBox: {
            auto& model = static_cast<CListBox&>(c);
            auto* lw = static_cast<QListWidget*>(w);
            bool checks = c.control_kind() == ControlKind::CheckListBox;
            lw->clear();
            for (const auto& i : model.items()) {
                // Passing lw appends the item and gives the list ownership. Rows therefore follow
                // the model's item order, which the handlers in make_widget rely on, and
                // setSelected below needs an item that is already in a list.
                auto* item = new QListWidgetItem(qs(i.text), lw);
                if (checks) {
                    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                    item->setCheckState(i.check ? Qt::Checked : Qt::Unchecked);
                }
                item->setSelected(i.selected);
            }
            break;
        }
        case ControlKind::ListView: {
            auto& model = static_cast<CListCtrl&>(c);
            auto* tw = static_cast<QTreeWidget*>(w);
            tw->clear();
            // A list without columns still gets one for the first text of each row. Texts beyond
            // the last column are left out: with 2 columns, the third text of a row is not shown.
            int ncols = std::max(1, model.GetColumnCount());
            tw->setColumnCount(ncols);
            QStringList headers;
            for (const auto& col : model.columns()) headers << qs(col.heading);
            if (!headers.isEmpty()) tw->setHeaderLabels(headers);
            tw->setHeaderHidden(model.has_style(style::NoHeader) || headers.isEmpty());
            for (int i = 0; i < model.GetColumnCount(); ++i) {
                int width = model.GetColumnWidth(i);
                // A width of zero or less keeps the width Qt has chosen.
                if (width > 0) tw->setColumnWidth(i, width);
            }
            for (const auto& it : model.items()) {
                auto* item = new QTreeWidgetItem(tw);
                for (std::size_t k = 0; k < it.texts.size() && int(k) < ncols; ++k) {
                    item->setText(int(k), qs(it.texts[k]));
                    // ncols is 1 even when the model has no columns, so the column is looked up
                    // only if it exists.
                    if (k < model.columns().size()) {
                        int fmt = model.columns()[k].format;
                        item->setTextAlignment(int(k), fmt == LVCFMT_CENTER ? Qt::AlignCenter
                                                       : fmt == LVCFMT_RIGHT ? Qt::AlignRight | Qt::AlignVCenter
                                                                             : Qt::AlignLeft | Qt::AlignVCenter);
                    }
                }
                // Having a check state at all is what makes Qt draw the box, so a list without
                // check boxes must not even be given Unchecked.
                if (model.has_checkboxes()) item->setCheckState(0, it.check ? Qt::Checked : Qt::Unchecked);
                item->setIcon(0, icon_for(model.image_list(), it.image));
                item->setSelected((it.state & LVIS_SELECTED) != 0);
            }
            break;
        }
        case ControlKind::TreeView: {
            auto& model = static_cast<CTreeCtrl&>(c);
            auto* tw = static_cast<QTreeWidget*>(w);
            tw->clear();
            QTreeWidgetItem* current = nullptr;
            // The lambda calls itself for the children of each node, which it can do only through
            // a named std::function.
            std::function<void(const std::vector<std::unique_ptr<TreeItemNode>>&, QTreeWidgetItem*)> add =
                [&](const std::vector<std::unique_ptr<TreeItemNode>>& nodes, QTreeWidgetItem* parent) {
                    for (const auto& n : nodes) {
                        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tw);
                        item->setText(0, qs(n->text));
                        item->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(n.get())));
                        bool selected = model.GetSelectedItem() == n.get();
                        item->setIcon(0, icon_for(model.image_list(), selected ? n->selected_image : n->image));
                        // A node marked as having children gets an expander even while its child
                        // list is empty, so a person can open it and the model hears of it through
                        // user_expand.
                        item->setChildIndicatorPolicy(n->has_children_mark || !n->children.empty()
                                                          ? QTreeWidgetItem::ShowIndicator
                                                          : QTreeWidgetItem::DontShowIndicator);
                        if (selected) current = item;
                        add(n->children, item);
                        item->setExpanded((n->state & TVIS_EXPANDED) != 0);
                    }
                };
            add(model.roots(), nullptr);
            // clear() left no current item, so the tree stays without one if no node is selected.
            if (current) tw->setCurrentItem(current);
            break;
        }
    }
}

// Brings the title, the pages, the active tab and the end of the window up to date. For a plain
// dialog only the title and the end apply. flush calls it with syncing_ set.
void WindowMirror::sync_sheet() {
    auto* sheet = top_.window_type() == WindowType::Sheet ? static_cast<CPropertySheet*>(&top_) : nullptr;
    dialog_->setWindowTitle(qs(top_.GetWindowText()));
    if (sheet) {
        for (int i = 0; i < sheet->GetPageCount(); ++i) {
            CPropertyPage* page = sheet->GetPage(i);
            // A page without a window has no controls to copy yet; its container is made by a
            // later call that finds the window.
            if (!page->IsWindow()) continue;
            QWidget* pw = pages_.value(page, nullptr);
            if (!pw) {
                pw = new QWidget(dialog_);
                pw->setObjectName(QString("page%1").arg(page->GetTemplateId()));
                pages_.insert(page, pw);
                build_container(*page, pw);
            }
            const CRect& r = page->rect();
            pw->setGeometry(r.left, r.top, r.Width(), r.Height());
            pw->setFont(font_for(*page));
            // All page containers are children of the same dialog, so a page that is not active is
            // hidden even if its model counts as visible.
            pw->setVisible(page->IsWindowVisible() && i == sheet->GetActiveIndex());
        }
        // tabs_ is null in wizard mode. syncing_ keeps this change from being taken for a person's
        // choice.
        if (tabs_ && sheet->GetActiveIndex() >= 0) tabs_->setCurrentIndex(sheet->GetActiveIndex());
    }
    // The visibility test keeps done from running on a dialog not yet shown or already closed.
    // closing is set first, so a reject from then on goes to the base class and not to the ended
    // model.
    if (is_ended(top_) && dialog_->isVisible()) {
        dialog_->closing = true;
        dialog_->done(0);
    }
}

// Removes a page's controls from the maps and from dirty_, so a queued flush cannot touch them.
// The container must still list its children when this is called. deleteLater is used because the
// notice may come from a handler of one of the page's own widgets.
void WindowMirror::forget(CWnd& container) {
    for (CWnd* child : container.children()) {
        QWidget* w = widgets_.take(child);
        if (w) model_of_.remove(w);
        dirty_.remove(child);
    }
    if (QWidget* pw = pages_.take(&container)) pw->deleteLater();
}

// Only records what is out of date. The copying waits for flush, so many changes made by one
// handler cost one copy, and windows this mirror does not show are ignored.
void WindowMirror::model_changed(CWnd& w, Change what) {
    // Handled at once and not queued, since the addresses may no longer be valid when the timer
    // fires.
    if (what == Change::Destroyed) {
        if (pages_.contains(&w)) forget(w);
        // The widgets themselves are not deleted here; they belong to dialog_ and go with it.
        if (&w == &top_) {
            for (CWnd* child : top_.children()) {
                if (QWidget* cw = widgets_.take(child)) model_of_.remove(cw);
                dirty_.remove(child);
            }
        }
        return;
    }
    if (&w == &top_ || w.window_type() == WindowType::Page) {
        sheet_dirty_ = true;
    } else if (widgets_.contains(&w)) {
        dirty_.insert(&w);
    } else {
        return;
    }
    schedule();
}

void WindowMirror::resync_later(CWnd& c) {
    // Marked even if the model reported no change: when it refuses an input there may be no
    // notice, and the widget would go on showing the person's value.
    dirty_.insert(&c);
    schedule();
}

void WindowMirror::schedule() {
    if (scheduled_) return;
    scheduled_ = true;
    // The timer fires once control is back in the event loop, after the running handlers. With
    // this as context, Qt drops the call if the mirror is deleted first.
    QTimer::singleShot(0, this, [this] { flush(); });
}

void WindowMirror::flush() {
    // Cleared first, so a change reported during the copy schedules a new flush. After a direct
    // call from a combo's drop-down, a timer still pending only copies what has come in since.
    scheduled_ = false;
    bool was = syncing_;
    syncing_ = true;
    if (sheet_dirty_) {
        sheet_dirty_ = false;
        sync_sheet();
    }
    QSet<CWnd*> dirty;
    // The set is swapped out, so a control marked during the loop waits in dirty_ for the next
    // flush and does not alter the set being walked.
    dirty.swap(dirty_);
    for (CWnd* c : dirty) sync(*c);
    syncing_ = was;
}

}  // namespace ui::qt
