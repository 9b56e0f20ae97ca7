// SPDX-License-Identifier: GPL-3.0-or-later
// The renderer on the offscreen platform: a small form with every control
// kind, rendered as a real window, driven both by the program (through the
// controls) and by the user (through Qt events on the widgets).
#include "gui/qt/FormWindow.h"
#include "gui/qt/Text.h"
#include "gui/qt/Widgets.h"
#include "gui/qt/tests/NextModal.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using forms::Colour;
using forms::Control;
using forms::Font;
using forms::Form;
using forms::Kind;
using sorvqt::FormWindow;

namespace {

// One control of every kind; two frames stacked in one place; every event
// is written to a log as "id:event".
class Sample {
public:
    Form form{"FSample"};
    std::vector<std::string> log;

    // The handlers set below hold this, so a Sample has to stay where it was made and must not be
    // copied.
    Sample()
    {
        form.setCaption("Sample & Co");
        // Sizes are in twips, 15 to a pixel at 96 dpi, so this window is 400 by 300 pixels.
        form.setSize(6000, 4500);
        // Starts left of and above the form, at -32 and -8 pixels, and runs past its right edge,
        // so only its lower edge shows.
        form.add(Kind::Shape, "shpBack")
            .at(-480, -120, 10335, 1095)
            .fill(Colour::sys(Colour::System::ActiveTitle))
            .borderless();
        form.add(Kind::Label, "lblTitle")
            .at(1800, 120, 1815, 495)
            .caption("Sorv")
            .font(Font{"Tahoma", 21.75})
            .fore(Colour::sys(Colour::System::TitleText))
            .transparent();
        form.add(Kind::Label, "lblName").at(120, 1110, 900, 255).caption("&Name").transparent();
        // The single byte e9 is not valid UTF-8, so this caption has to be read as Windows-1252.
        form.add(Kind::TextBox, "txtName").at(1020, 1110, 1500, 285).caption("Caf\xe9");
        form.add(Kind::Label, "lblLink").at(2700, 1110, 2400, 255).caption("https://example.org").link().transparent();
        form.add(Kind::OptionButton, "optTab", 0).at(120, 1440, 1335, 255).caption("One");
        form.add(Kind::OptionButton, "optTab", 1).at(1440, 1440, 1335, 255).caption("Two");
        Control& page0 = form.add(Kind::Frame, "frmPage", 0).at(-120, 1700, 6615, 2100).caption("First");
        // Same place and size as the first frame. Being added later it lies in front, so a test
        // that wants the first page must bring it forward.
        Control& page1 = form.add(Kind::Frame, "frmPage", 1).at(-120, 1700, 6615, 2100).caption("Second");
        form.add(Kind::List, "lstSingle").in(page0).at(240, 240, 2415, 1200);
        form.add(Kind::CheckBox, "chkDelete")
            .in(page0)
            .at(3000, 240, 1575, 375)
            .caption("Delete cache file after extracting");
        form.add(Kind::Line, "shpF").in(page0).line(3000, 900, 5400, 900);
        form.add(Kind::List, "lstMulti").in(page1).at(240, 240, 2415, 1200).multi(forms::MultiSelect::Extended);
        // The last two numbers are the small and the large step, 10 for an arrow and 100 for the
        // track.
        form.add(Kind::HScrollBar, "hscDays").in(page1).at(3000, 240, 2355, 255).range(0, 1000, 10, 100);
        form.add(Kind::TextBox, "txtDays").in(page1).at(3000, 600, 495, 255).align(forms::Align::Right);
        form.add(Kind::Button, "btnGo").in(page1).at(3000, 1200, 1215, 375).caption("&Go");
        form.add(Kind::Button, "btnOk").at(120, 3900, 1215, 375).caption("&Ok");
        form.add(Kind::Button, "btnCancel").at(1440, 3900, 1215, 375).caption("Cancel");
        form.add(Kind::PictureButton, "btnPic").at(2760, 3900, 375, 375).picture("edit-copy").tip("Copy");
        // Values and rows are filled in before the handlers are attached, so none of this reaches
        // the log.
        form.ctl("optTab", 0).setValue(1);
        for (const char* s : {"alpha", "beta", "gamma", "delta"})
            form.ctl("lstSingle").addItem(s);
        for (const char* s : {"a.u", "b.utx", "c.ogg", "d.uax"})
            form.ctl("lstMulti").addItem(s);
        form.setDefaultButton(&form.ctl("btnOk"));
        form.setCancelButton(&form.ctl("btnCancel"));
        for (const auto& c : form.controls()) {
            // Copied into each handler. For a control in an array the id carries the index, as in
            // "optTab(1)".
            const std::string id = c->id();
            c->onClick = [this, id] { log.push_back(id + ":click"); };
            c->onChange = [this, id] { log.push_back(id + ":change"); };
            c->onLostFocus = [this, id] { log.push_back(id + ":lostfocus"); };
            // The button's number goes into the entry, 1 for left and 2 for right; the second
            // argument is not logged.
            c->onMouseUp = [this, id](int button, int) { log.push_back(id + ":up" + std::to_string(button)); };
        }
        log.clear();
    }

    Control& ctl(const std::string& name, int index = -1) { return form.ctl(name, index); }
};

// Opens a fresh Sample in a real window for each test. The tests act on one side, control or
// widget, and check the other; w() leads from a control to its widget.
class Renderer : public ::testing::Test {
protected:
    void SetUp() override
    {
        win = std::make_unique<FormWindow>(s.form);
        win->onGone = [this] { ++goneCalls; };
        win->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
        // Keyboard focus belongs to the active window, so being on screen is not enough for the
        // tests that type or check the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
        // Whatever opening the window logged is dropped, so a test sees only the events it causes.
        s.log.clear();
    }
    // The window is detached and destroyed while the form still exists. win also stays set after a
    // test that closed the window, so detach() is called on a closed window too.
    void TearDown() override
    {
        if (win)
            win->detach();
        win.reset();
    }

    // Also works for controls on a page behind whose widgets have not been made yet; use
    // builtWidgetFor() to find out whether they have. A missing widget or a wrong type is reported
    // and gives null, but does not stop the test.
    template <class W = QWidget> W* w(const std::string& name, int index = -1)
    {
        auto* widget = dynamic_cast<W*>(win->widgetFor(s.ctl(name, index)));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QPoint rowCentre(sorvqt::ListWidget* list, int row) { return list->rowRect(row).center(); }
    // The rows drawn highlighted, and that the selection told to screen readers is the same.
    static std::vector<int> highlighted(sorvqt::ListWidget* list)
    {
        std::vector<int> rows;
        for (int r = 0; r < list->count(); ++r) {
            const bool told = list->selectionModel()->isSelected(list->model()->index(r, 0));
            // A difference fails the test at once, so callers need to compare only the rows
            // returned.
            EXPECT_EQ(list->highlighted(r), told) << r;
            if (list->highlighted(r))
                rows.push_back(r);
        }
        return rows;
    }
    bool logged(const std::string& entry) const { return std::find(s.log.begin(), s.log.end(), entry) != s.log.end(); }
    // The log without the focus events.
    std::vector<std::string> clicks() const
    {
        // Keeps the order of the remaining entries, so a test can compare the whole sequence
        // without knowing where the focus was before.
        std::vector<std::string> out;
        for (const std::string& e : s.log)
            if (e.find(":lostfocus") == std::string::npos)
                out.push_back(e);
        return out;
    }
    // For effects that may arrive through the event queue. Tries up to 100 times with 10 ms
    // between, about a second in all, and does not wait when the condition already holds.
    static bool waitFor(const std::function<bool()>& done)
    {
        for (int i = 0; i < 100 && !done(); ++i)
            QTest::qWait(10);
        return done();
    }

    // Declared before win and so destroyed after it: the window refers to the form in here.
    Sample s;
    std::unique_ptr<FormWindow> win;
    int goneCalls = 0;
};

// ------------------------------------------------------------ declaration

TEST_F(Renderer, PlacesEveryControlAtItsTwipsGeometry)
{
    struct Case {
        const char* name;
        int index;
        QRect px; // relative to the container
    };
    // Each number is the declared one divided by 15, so txtName at 1020, 1110 is at 68, 74. A
    // remainder is dropped: 1700 / 15 = 113.3 puts the frame at 113. The line from 3000 to 5400
    // covers pixels 200 to 360 with both ends drawn, which makes it 161 wide.
    const Case cases[] = {
        {"shpBack", -1, QRect(-32, -8, 689, 73)},   {"lblTitle", -1, QRect(120, 8, 121, 33)},
        {"txtName", -1, QRect(68, 74, 100, 19)},    {"optTab", 1, QRect(96, 96, 89, 17)},
        {"frmPage", 0, QRect(-8, 113, 441, 140)},   {"lstSingle", -1, QRect(16, 16, 161, 80)},
        {"chkDelete", -1, QRect(200, 16, 105, 25)}, {"shpF", -1, QRect(200, 60, 161, 1)},
        {"hscDays", -1, QRect(200, 16, 157, 17)},   {"btnOk", -1, QRect(8, 260, 81, 25)},
        {"btnPic", -1, QRect(184, 260, 25, 25)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w(c.name, c.index)->geometry(), c.px) << c.name;
    // The frame's children lie in the frame.
    EXPECT_EQ(w("lstSingle")->parentWidget(), w("frmPage", 0));

    // A fixed-size window with a minimise box and no maximise box.
    EXPECT_EQ(win->size(), QSize(400, 300));
    // Equal limits are what keeps the user from resizing the window.
    EXPECT_EQ(win->minimumSize(), win->maximumSize());
    EXPECT_TRUE(win->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(win->windowFlags() & Qt::WindowMaximizeButtonHint);

    // A control moved by the program moves its widget.
    s.ctl("btnOk").at(240, 3840, 1215, 375);
    // 240 / 15 = 16 and 3840 / 15 = 256, while the size stays as it was.
    EXPECT_EQ(w("btnOk")->geometry(), QRect(16, 256, 81, 25));
}

TEST_F(Renderer, ShowsCaptionsFontsAndColours)
{
    // In a form's caption an ampersand is plain text. In a button's caption it marks the access
    // key and is left in the text for Qt.
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Sample & Co"));
    EXPECT_EQ(w<QPushButton>("btnOk")->text(), QStringLiteral("&Ok"));
    EXPECT_EQ(w<QGroupBox>("frmPage", 0)->title(), QStringLiteral("First"));
    EXPECT_EQ(w<QCheckBox>("chkDelete")->text(), QStringLiteral("Delete cache file after extracting"));
    EXPECT_EQ(w("btnPic")->toolTip(), QStringLiteral("Copy"));
    EXPECT_FALSE(w<QPushButton>("btnPic")->icon().isNull());
    // Windows-1252 bytes are shown as such.
    EXPECT_EQ(w<QLineEdit>("txtName")->text(), QString::fromUtf8("Caf\xc3\xa9"));

    // A label's marked letter is underlined; Qt itself binds no key to it.
    auto* name = w<QLabel>("lblName");
    EXPECT_EQ(name->text(), QStringLiteral("<u>N</u>ame"));
    // With no buddy set, Qt does nothing on Alt+N, so the window has to move the focus itself; the
    // test of Enter and Escape checks that it does.
    EXPECT_EQ(name->buddy(), nullptr);

    auto* link = w<QLabel>("lblLink");
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_TRUE(link->font().underline());

    // A point is 1/72 inch, so 21.75 * 96 / 72 = 29 pixels exactly.
    EXPECT_EQ(w("lblTitle")->font().pixelSize(), 29); // 21.75 pt at 96 dpi
    EXPECT_EQ(w("lblTitle")->palette().color(QPalette::WindowText),
              QApplication::palette().color(QPalette::HighlightedText));

    // The header band is painted in the title-bar colour, the transparent
    // label over it lets it show through.
    const QImage shot = win->grab().toImage();
    const QColor title = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    // The band covers the window down to row 64, as it starts at -8 and is 73 high. Row 4 is
    // therefore inside it, and row 70, checked last, is below it.
    EXPECT_EQ(shot.pixelColor(4, 4), title);
    // The label spans 120 to 240 across and 8 to 40 down, so this point belongs to it. An opaque
    // label would show its own background here.
    EXPECT_EQ(shot.pixelColor(230, 12), title); // inside lblTitle, right of its text
    EXPECT_EQ(shot.pixelColor(4, 70), QApplication::palette().color(QPalette::Window));
}

// ------------------------------------------------------------ user actions

TEST_F(Renderer, UserActionsRaiseTheControlsEvents)
{
    // A button: mouse-up comes before the click.
    QTest::mouseClick(w("btnOk"), Qt::LeftButton);
    // The window opens with the focus in txtName, the first control declared that can hold it. A
    // click therefore starts with that control losing the focus.
    EXPECT_EQ(s.log, (std::vector<std::string>{"txtName:lostfocus", "btnOk:up1", "btnOk:click"}));
    s.log.clear();
    // A right click releases over the button but does not click it.
    QTest::mouseClick(w("btnPic"), Qt::RightButton);
    // A right click takes the focus as a left one does, so btnOk reports its loss although no
    // click follows.
    EXPECT_EQ(s.log, (std::vector<std::string>{"btnOk:lostfocus", "btnPic:up2"}));
    s.log.clear();

    QTest::mouseClick(w("lblLink"), Qt::LeftButton);
    EXPECT_TRUE(logged("lblLink:click"));

    // A list row: the control selects it and the widget shows the control.
    auto* single = w<sorvqt::ListWidget>("lstSingle");
    // Mouse events for a list go to its viewport, the child that shows the rows, and rowRect()
    // gives positions inside it.
    QTest::mouseClick(single->viewport(), Qt::LeftButton, {}, rowCentre(single, 2));
    EXPECT_EQ(s.ctl("lstSingle").listIndex(), 2);
    EXPECT_TRUE(logged("lstSingle:click"));
    EXPECT_EQ(single->currentRow(), 2);
    EXPECT_EQ(highlighted(single), std::vector<int>{2});
    QTest::keyClick(single, Qt::Key_Down);
    EXPECT_EQ(s.ctl("lstSingle").listIndex(), 3);
    EXPECT_EQ(highlighted(single), std::vector<int>{3});

    // Extended selection: a click, then Ctrl and Shift clicks.
    s.ctl("frmPage", 1).bringToFront();
    auto* multi = w<sorvqt::ListWidget>("lstMulti");
    QTest::mouseClick(multi->viewport(), Qt::LeftButton, {}, rowCentre(multi, 0));
    QTest::mouseClick(multi->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(multi, 2));
    Control& lst = s.ctl("lstMulti");
    // The Ctrl click adds row 2 and keeps row 0, where a plain click would have dropped it.
    EXPECT_TRUE(lst.selected(0) && !lst.selected(1) && lst.selected(2) && !lst.selected(3));
    QTest::mouseClick(multi->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCentre(multi, 3));
    // Shift selects from the row last clicked, which the Ctrl click made row 2. The range is 2 to
    // 3, and row 0 is dropped because a plain Shift click replaces the selection.
    EXPECT_TRUE(!lst.selected(0) && !lst.selected(1) && lst.selected(2) && lst.selected(3));
    EXPECT_EQ(highlighted(multi), (std::vector<int>{2, 3}));

    // Check box and option buttons take their state from the control.
    QTest::mouseClick(w("chkDelete"), Qt::LeftButton, {}, QPoint(60, 12));
    EXPECT_EQ(s.ctl("chkDelete").value(), 1);
    EXPECT_TRUE(w<QCheckBox>("chkDelete")->isChecked());
    s.log.clear();
    QTest::mouseClick(w("optTab", 1), Qt::LeftButton);
    EXPECT_EQ(s.ctl("optTab", 1).value(), 1);
    // Choosing one option button clears the other of the group, in the controls as well as in the
    // widgets.
    EXPECT_EQ(s.ctl("optTab", 0).value(), 0);
    EXPECT_TRUE(w<QPushButton>("optTab", 1)->isChecked());
    EXPECT_FALSE(w<QPushButton>("optTab", 0)->isChecked());
    EXPECT_TRUE(logged("optTab(1):click"));

    // Typing: one Change per keystroke; leaving the box raises LostFocus.
    s.log.clear();
    QTest::mouseClick(w("txtDays"), Qt::LeftButton);
    QTest::keyClicks(w("txtDays"), "42");
    EXPECT_EQ(s.ctl("txtDays").text(), "42");
    // Two keystrokes give two changes, with the text at "4" and then at "42".
    EXPECT_EQ(std::count(s.log.begin(), s.log.end(), "txtDays:change"), 2);
    QTest::mouseClick(w("txtName"), Qt::LeftButton);
    EXPECT_TRUE(s.ctl("txtName").hasFocus());
    EXPECT_TRUE(logged("txtDays:lostfocus"));
    // Non-ASCII typing reaches the control as UTF-8.
    w<QLineEdit>("txtName")->clear();
    for (const QString& ch : {QString::fromUtf8("\xc3\xa9"), QStringLiteral("t")}) {
        // The key code is 0 and the character travels in the event's text, since an accented
        // letter need not have a key of its own.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, ch);
        QApplication::sendEvent(w("txtName"), &press);
    }
    // The letter after the escape must not be a hex digit, or the compiler would read it as part
    // of the escape.
    EXPECT_EQ(s.ctl("txtName").text(), "\xc3\xa9t");

    // The scroll bar: arrow and track steps of the control, one Change each.
    s.log.clear();
    auto* bar = w<QScrollBar>("hscDays");
    // triggerAction() moves the bar the way the user's click on it does. From 0, the large step of
    // 100 and the small one of 10 give 110.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(s.ctl("hscDays").value(), 110);
    EXPECT_EQ(bar->value(), 110);
    EXPECT_EQ(std::count(s.log.begin(), s.log.end(), "hscDays:change"), 2);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(s.ctl("hscDays").value(), 1000);
}

// The other direction from the test above: here the program changes the controls and the widgets
// have to follow with no user event.
TEST_F(Renderer, ProgramChangesShowInTheWidgets)
{
    auto* single = w<sorvqt::ListWidget>("lstSingle");
    s.ctl("lstSingle").setListIndex(1);
    EXPECT_EQ(single->currentRow(), 1);
    ASSERT_EQ(highlighted(single), std::vector<int>{1});
    EXPECT_EQ(single->rowText(1), QStringLiteral("beta"));
    // -1 is "no row", and must clear the highlight and not leave the old one standing.
    s.ctl("lstSingle").setListIndex(-1);
    EXPECT_TRUE(highlighted(single).empty());

    auto* multi = w<sorvqt::ListWidget>("lstMulti");
    s.ctl("lstMulti").setSelected(1, true);
    s.ctl("lstMulti").setSelected(3, true);
    // In a list with extended selection, setSelected() changes one row and leaves the others, so
    // both rows stay selected.
    EXPECT_EQ(highlighted(multi), (std::vector<int>{1, 3}));

    s.ctl("lstSingle").clear();
    // Checked while the list is empty, so that the count of 2 below cannot include rows left over
    // from before.
    EXPECT_EQ(single->count(), 0);
    s.ctl("lstSingle").addItem("Caf\xc3\xa9");
    s.ctl("lstSingle").addItem("x");
    EXPECT_EQ(single->count(), 2);
    EXPECT_EQ(single->rowText(0), QString::fromUtf8("Caf\xc3\xa9"));

    s.ctl("txtDays").setText("30");
    EXPECT_EQ(w<QLineEdit>("txtDays")->text(), QStringLiteral("30"));
    s.ctl("chkDelete").setValue(1);
    EXPECT_TRUE(w<QCheckBox>("chkDelete")->isChecked());
    s.ctl("hscDays").setValue(500);
    EXPECT_EQ(w<QScrollBar>("hscDays")->value(), 500);
    s.ctl("optTab", 1).setValue(1);
    // Setting the second option button is enough: the first is cleared by the group without a call
    // of its own.
    EXPECT_FALSE(w<QPushButton>("optTab", 0)->isChecked());

    s.ctl("btnPic").setVisible(false);
    EXPECT_FALSE(w("btnPic")->isVisible());
    s.ctl("btnCancel").setEnabled(false);
    EXPECT_FALSE(w("btnCancel")->isEnabled());
    s.ctl("lblName").setText("Player name");
    // With no marked letter the text is passed on as it is, with no underline markup.
    EXPECT_EQ(w<QLabel>("lblName")->text(), QStringLiteral("Player name"));
    s.form.setCaption("Renamed");
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Renamed"));

    // Focus set by the program moves the keyboard focus.
    ASSERT_TRUE(s.ctl("txtName").setFocus());
    // Both sides are checked: setFocus() reports that the control took the focus, and Qt must
    // agree on which widget has the keyboard.
    EXPECT_EQ(QApplication::focusWidget(), w("txtName"));
    ASSERT_TRUE(s.ctl("lstSingle").setFocus());
    EXPECT_EQ(QApplication::focusWidget(), w("lstSingle"));
}

TEST_F(Renderer, EnterAndEscapeFollowTheDefaultAndCancelButtons)
{
    EXPECT_TRUE(w<QPushButton>("btnOk")->isDefault());
    // Only one button is the default at a time, so naming btnPic must also take the mark off
    // btnOk.
    s.form.setDefaultButton(&s.ctl("btnPic"));
    EXPECT_TRUE(w<QPushButton>("btnPic")->isDefault());
    EXPECT_FALSE(w<QPushButton>("btnOk")->isDefault());

    ASSERT_TRUE(s.ctl("lstSingle").setFocus());
    // The list does not use Return itself, so it reaches the default button, which is now btnPic.
    QTest::keyClick(w("lstSingle"), Qt::Key_Return);
    EXPECT_TRUE(logged("btnPic:click"));
    EXPECT_FALSE(logged("btnOk:click"));
    s.log.clear();
    QTest::keyClick(w("txtName"), Qt::Key_Escape);
    // Compared as a whole, so an additional click on any other button would fail too.
    EXPECT_EQ(clicks(), (std::vector<std::string>{"btnCancel:click"}));

    // A focused command button takes Enter itself.
    s.log.clear();
    ASSERT_TRUE(s.ctl("btnOk").setFocus());
    // The default is still btnPic, but the button with the focus goes first. Key_Enter is the one
    // on the number pad, so this and Key_Return above cover both keys.
    QTest::keyClick(w("btnOk"), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(clicks(), (std::vector<std::string>{"btnOk:click"}));

    // Alt and the marked letter: a button is clicked, a label hands the
    // focus to its control.
    s.log.clear();
    QTest::keyClick(win.get(), Qt::Key_O, Qt::AltModifier);
    // The click may arrive through the event queue after the key, so the log is polled and not
    // read once.
    EXPECT_TRUE(waitFor([this] { return logged("btnOk:click"); }));
    QTest::keyClick(win.get(), Qt::Key_N, Qt::AltModifier);
    // A label cannot hold the focus, so it goes to txtName, the control declared right after it.
    EXPECT_TRUE(waitFor([this] { return s.ctl("txtName").hasFocus(); }));
}

TEST_F(Renderer, BringToFrontRaisesAFrameAndTabSkipsTheFramesBehind)
{
    // Gives the index of the frame seen at a point of the window, or -1 for neither. childAt()
    // returns the innermost widget, so a control inside a frame counts for that frame.
    auto frontAt = [this](QPoint p) {
        QWidget* at = win->childAt(p);
        for (int i : {0, 1}) {
            QWidget* f = w("frmPage", i);
            if (at == f || f->isAncestorOf(at))
                return i;
        }
        return -1;
    };
    // Both frames cover 0 to 432 across and 113 to 252 down in the window, so this point lies in
    // each and shows whichever is in front.
    const QPoint inPage(300, 200);
    EXPECT_EQ(frontAt(inPage), 1); // declared last, in front
    s.ctl("frmPage", 0).bringToFront();
    EXPECT_EQ(frontAt(inPage), 0);
    s.ctl("frmPage", 1).bringToFront();
    EXPECT_EQ(frontAt(inPage), 1);

    // The shape lies beneath the labels on it whatever was declared first.
    EXPECT_LT(win->children().indexOf(w("shpBack")), win->children().indexOf(w("lblTitle")));

    // Tab visits no control of the page behind.
    s.ctl("frmPage", 0).bringToFront();
    ASSERT_TRUE(s.ctl("txtName").setFocus());
    std::set<QWidget*> visited;
    // With the first page in front at most eight controls can take the focus, so twelve presses go
    // right round and pass every stop at least once.
    for (int i = 0; i < 12; ++i) {
        // Sent to whichever widget holds the focus now, as a real key press would be.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.insert(QApplication::focusWidget());
    }
    EXPECT_TRUE(visited.count(w("lstSingle")));
    EXPECT_FALSE(visited.count(w("lstMulti")));
    EXPECT_FALSE(visited.count(w("txtDays")));
    // The control follows the keyboard focus.
    EXPECT_EQ(win->widgetFor(*s.form.focused()), QApplication::focusWidget());
}

TEST_F(Renderer, APageBehindGetsItsWidgetsWhenItComesForwardWithTheChangesMadeMeanwhile)
{
    // Nothing of the page behind is made at start: it waits until it comes forward.
    const std::pair<const char*, int> behind[] = {{"frmPage", 0}, {"lstSingle", -1}, {"chkDelete", -1}, {"shpF", -1}};
    // builtWidgetFor() only looks, while w() would have the widgets made and so spoil the check.
    for (const auto& [name, index] : behind)
        EXPECT_EQ(win->builtWidgetFor(s.ctl(name, index)), nullptr) << name;
    EXPECT_NE(win->builtWidgetFor(s.ctl("lstMulti")), nullptr);

    // No widget exists yet for these calls to update. The controls hold the changes, and the
    // widgets must pick them up when they are made.
    s.ctl("lstSingle").addItem("epsilon");
    s.ctl("lstSingle").setListIndex(4);
    s.ctl("chkDelete").setText("Keep");
    s.ctl("chkDelete").setValue(1);
    s.ctl("frmPage", 0).bringToFront();
    // Casting null gives null, so the assertions below catch a widget that was not made as well as
    // one of the wrong type.
    auto* list = dynamic_cast<sorvqt::ListWidget*>(win->builtWidgetFor(s.ctl("lstSingle")));
    auto* check = dynamic_cast<QCheckBox*>(win->builtWidgetFor(s.ctl("chkDelete")));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(list->isVisible());
    // The four rows from the Sample and the one added since, which is also the current row, 4.
    EXPECT_EQ(list->count(), 5);
    EXPECT_EQ(list->currentRow(), 4);
    EXPECT_EQ(check->text(), QStringLiteral("Keep"));
    EXPECT_TRUE(check->isChecked());
    // The page made now lies in front of the other one and takes the focus.
    QWidget* at = win->childAt(QPoint(300, 200));
    EXPECT_TRUE(at == w("frmPage", 0) || w("frmPage", 0)->isAncestorOf(at));
    ASSERT_TRUE(s.ctl("lstSingle").setFocus());
    // The same object that was found before: giving the control the focus must not make its widget
    // a second time.
    EXPECT_EQ(QApplication::focusWidget(), list);
}

TEST_F(Renderer, AccessKeysAndTabReachOnlyThePageInFront)
{
    s.ctl("frmPage", 0).bringToFront();
    EXPECT_FALSE(w("frmPage", 1)->isVisible()); // the page behind is out of reach
    EXPECT_FALSE(w("btnGo")->isVisible());
    ASSERT_TRUE(s.ctl("lstSingle").setFocus());
    QTest::keyClick(w("lstSingle"), Qt::Key_G, Qt::AltModifier);
    // To show that nothing happens, the test must give a queued click time to arrive before it
    // looks at the log.
    QTest::qWait(20);
    EXPECT_FALSE(logged("btnGo:click"));
    s.ctl("frmPage", 1).bringToFront();
    EXPECT_TRUE(w("btnGo")->isVisible());
    ASSERT_TRUE(s.ctl("lstMulti").setFocus());
    QTest::keyClick(w("lstMulti"), Qt::Key_G, Qt::AltModifier);
    EXPECT_TRUE(waitFor([this] { return logged("btnGo:click"); }));
    // A hidden button's letter does nothing either.
    s.log.clear();
    // The page is in front this time and only the button is hidden, which is the other way for a
    // letter to be out of reach.
    s.ctl("btnGo").setVisible(false);
    QTest::keyClick(w("lstMulti"), Qt::Key_G, Qt::AltModifier);
    QTest::qWait(20);
    EXPECT_FALSE(logged("btnGo:click"));

    // Tab from the last control of the page in front goes on to the bottom row.
    ASSERT_TRUE(s.ctl("txtDays").setFocus());
    QTest::keyClick(w("txtDays"), Qt::Key_Tab);
    // btnGo comes after txtDays on the page but was hidden above, so txtDays is the last stop
    // there and Tab moves on to the form's next control.
    EXPECT_EQ(s.form.focused(), &s.ctl("btnOk"));
    // Shift+Tab has to go the same way back, into the page and to its last visible control.
    QTest::keyClick(w("btnOk"), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(s.form.focused(), &s.ctl("txtDays"));
}

TEST_F(Renderer, ScreenReadersSeeRolesNamesAndTheCheckedTab)
{
    s.ctl("frmPage", 1).bringToFront();
    // A missing interface is reported here and still returned as null, so the loop below checks
    // for it before going on.
    auto iface = [this](const char* name, int index = -1) {
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w(name, index));
        EXPECT_NE(i, nullptr) << name;
        return i;
    };
    struct Case {
        const char* name;
        int index;
        QAccessible::Role role;
        const char* text;
    };
    // A name comes from what a sighted user would go by: the caption without its mark for btnOk,
    // the tip for btnPic, which has no caption, the label declared before it for txtName, and the
    // caption of its frame for lstMulti.
    const Case cases[] = {
        {"btnPic", -1, QAccessible::Button, "Copy"},
        {"btnOk", -1, QAccessible::Button, "Ok"},
        {"txtName", -1, QAccessible::EditableText, "Name"},
        {"optTab", 0, QAccessible::RadioButton, "One"},
        {"chkDelete", -1, QAccessible::CheckBox, "Delete cache file after extracting"},
        {"frmPage", 1, QAccessible::Grouping, "Second"},
        {"lstMulti", -1, QAccessible::List, "Second"},
    };
    for (const Case& c : cases) {
        QAccessibleInterface* i = iface(c.name, c.index);
        if (!i)
            continue;
        EXPECT_EQ(i->role(), c.role) << c.name;
        EXPECT_EQ(i->text(QAccessible::Name), QString::fromUtf8(c.text)) << c.name;
    }
    QAccessibleInterface* tab0 = iface("optTab", 0);
    QAccessibleInterface* tab1 = iface("optTab", 1);
    EXPECT_TRUE(tab0->state().checkable);
    EXPECT_TRUE(tab0->state().checked);
    EXPECT_FALSE(tab1->state().checked);
    // Pressed through the accessibility interface, as a screen reader does it. The press must
    // reach the control, which then clears the other tab.
    tab1->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(s.ctl("optTab", 1).value(), 1);
    EXPECT_FALSE(tab0->state().checked);
    EXPECT_TRUE(tab1->state().checked);

    // A list's rows: their names, and the rows selected by the control.
    Control& lst = s.ctl("lstMulti");
    lst.clickRow(1);
    // Adds row 2 to the row 1 already selected, so the names expected below are b.utx and c.ogg.
    lst.clickRow(2, true);
    QAccessibleInterface* list = iface("lstMulti");
    ASSERT_NE(list->tableInterface(), nullptr);
    EXPECT_EQ(list->tableInterface()->rowCount(), 4);
    std::vector<std::string> names, selected;
    // The list is offered as a table with one column, so each row is read from its cell in column
    // 0.
    for (int r = 0; r < 4; ++r) {
        QAccessibleInterface* cell = list->tableInterface()->cellAt(r, 0);
        ASSERT_NE(cell, nullptr) << r;
        names.push_back(cell->text(QAccessible::Name).toStdString());
        if (cell->state().selected)
            selected.push_back(names.back());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a.u", "b.utx", "c.ogg", "d.uax"}));
    EXPECT_EQ(selected, (std::vector<std::string>{"b.utx", "c.ogg"}));
    // Rows added by the program are read as they come.
    lst.addItem("e.ka");
    // Asked of the interface fetched before the row was added, so it must not go by an earlier
    // count.
    EXPECT_EQ(list->tableInterface()->rowCount(), 5);
    EXPECT_EQ(list->tableInterface()->cellAt(4, 0)->text(QAccessible::Name), QStringLiteral("e.ka"));
}

TEST_F(Renderer, CloseBoxUnloadsTheFormAndTheWindowGoes)
{
    win->move(200, 150);
    // The move may reach the form only after some events have run, so the value is polled. 200
    // pixels are 200 * 15 = 3000 twips, and 150 are 2250.
    QTRY_COMPARE(s.form.screenLeft, 3000);
    EXPECT_EQ(s.form.screenTop, 2250);

    int unloads = 0;
    s.form.onUnload = [&] { ++unloads; };
    win->close();
    // Closing the window unloads the form, and the window then goes. Each must happen once, even
    // though either could set off the other.
    EXPECT_EQ(unloads, 1);
    EXPECT_FALSE(s.form.loaded());
    EXPECT_FALSE(win->isVisible());
    // The window object itself lives on until TearDown(), which is why it can still be asked here.
    EXPECT_TRUE(win->gone());
    EXPECT_EQ(goneCalls, 1);
}

TEST_F(Renderer, AFailingHandlerIsReportedAndTheWindowStays)
{
    // Replaces the logging handler. The exception starts inside a Qt event handler and has to be
    // caught before it gets back into Qt, whose event loop does not support exceptions passing
    // through it.
    s.ctl("btnOk").onClick = [] { throw std::runtime_error("list index 9 out of range"); };
    QString shown;
    // Armed before the click, because mouseClick() does not return until the box has been closed.
    sorvqt::testing::onNextModal([&](QWidget* m) {
        if (auto* box = qobject_cast<QMessageBox*>(m)) {
            shown = box->text();
            box->accept();
        }
    });
    QTest::mouseClick(w("btnOk"), Qt::LeftButton);
    EXPECT_TRUE(shown.contains(QStringLiteral("list index 9 out of range"))) << shown.toStdString();
    EXPECT_TRUE(win->isVisible());
    QTest::mouseClick(w("lblLink"), Qt::LeftButton);
    // A further click must still be handled, which shows that the failure left the window working.
    EXPECT_TRUE(logged("lblLink:click"));
}

// Bytes that form valid UTF-8 are read as such, and all others as Windows-1252, one character to a
// byte.
TEST(RendererText, DecodesUtf8OrWindows1252)
{
    struct Case {
        std::string bytes;
        QString shown;
    };
    // The byte e9 alone gives the same text as the pair c3 a9. For c0 af the fallback gives two
    // characters, and for ed a0 80 three, the last being the euro sign, because 80 stands for it
    // in Windows-1252. A carriage return before a line feed is dropped.
    const Case cases[] = {
        {"plain", QStringLiteral("plain")},
        {"Caf\xc3\xa9", QString::fromUtf8("Caf\xc3\xa9")}, // UTF-8
        {"Caf\xe9", QString::fromUtf8("Caf\xc3\xa9")},     // Windows-1252
        {"\x93quoted\x94 \x80", QString::fromUtf8("\xe2\x80\x9cquoted\xe2\x80\x9d \xe2\x82\xac")},
        {"\xc0\xaf", QString::fromUtf8("\xc3\x80\xc2\xaf")},                 // overlong UTF-8 is not UTF-8
        {"\xed\xa0\x80", QString::fromUtf8("\xc3\xad\xc2\xa0\xe2\x82\xac")}, // nor is a surrogate
        {"line1\r\nline2", QStringLiteral("line1\nline2")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sorvqt::fromBytes(c.bytes), c.shown) << c.bytes;
    // The way back is UTF-8, so text that was read as Windows-1252 does not return to its old
    // bytes: e9 comes back as c3 a9.
    EXPECT_EQ(sorvqt::toBytes(QString::fromUtf8("\xc3\xa9")), "\xc3\xa9");
    // A single ampersand is a mark and goes away, while a doubled one stands for a real ampersand
    // and leaves one. For the same reason the next text has no access key.
    EXPECT_EQ(sorvqt::stripMnemonic(QStringLiteral("&Play && Go")), QStringLiteral("Play & Go"));
    EXPECT_FALSE(sorvqt::hasMnemonic(QStringLiteral("R && D")));
}

} // namespace
