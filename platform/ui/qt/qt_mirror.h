#pragma once
// One shown window (a dialog or a sheet with its pages) mirrored in Qt
// widgets: the model's state is copied into the widgets, and a person's
// input is turned into the model's user_* calls, which raise the model's
// notifications. Copies are made after the model's handlers have run
// (queued), so a handler may change a control while its signal is delivered.
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include "ui/wnd.h"

class QTabBar;

namespace ui::qt {

class MirrorDialog : public QDialog {
    Q_OBJECT
public:
    explicit MirrorDialog(CWnd& model);
    void reject() override;   // the close box and Escape: the model decides
    bool closing = false;

private:
    CWnd& model_;
};

class WindowMirror : public QObject {
    Q_OBJECT
public:
    explicit WindowMirror(CWnd& top);
    ~WindowMirror() override;

    MirrorDialog* dialog() const { return dialog_; }
    // The font a model window is drawn with: its own (from its template),
    // else the application's.
    static QFont font_for(const CWnd& w);
    CWnd& model() const { return top_; }
    // True when `w` is shown by this mirror.
    bool shows(const CWnd& w) const { return widgets_.contains(&w) || &w == &top_ || pages_.contains(&w); }
    void model_changed(CWnd& w, Change what);
    // Copies every pending change into the widgets now.
    void flush();
    // From now on the widgets only show the model: what happens to them
    // (focus, clicks, typing) is not passed on, as while syncing.
    void ignore_input() { syncing_ = true; }
    QWidget* widget_of(const CWnd& w) const { return widgets_.value(&w, nullptr); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_sheet();
    void build_container(CWnd& container, QWidget* parent);
    QWidget* make_widget(CWnd& c, QWidget* parent);
    void sync(CWnd& c);
    void sync_common(CWnd& c, QWidget* w);
    void sync_sheet();
    void forget(CWnd& container);
    void schedule();
    // After a person's input: the control's widget shows the model's state
    // again once the handlers have run.
    void resync_later(CWnd& c);


    CWnd& top_;
    MirrorDialog* dialog_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QHash<const CWnd*, QWidget*> widgets_;   // controls (and sheet buttons)
    QHash<const CWnd*, QWidget*> pages_;     // page containers
    QHash<QObject*, CWnd*> model_of_;
    QSet<CWnd*> dirty_;
    bool sheet_dirty_ = false;
    bool scheduled_ = false;
    bool syncing_ = false;
};

}  // namespace ui::qt
