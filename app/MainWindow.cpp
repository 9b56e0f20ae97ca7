// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainWindow.h"
#include "app/CarryOn.h"

#include "app/Launcher.h"
#include "platform/Platform.h"

#include <array>
#include <exception>
#include <functional>
#include <stdexcept>
#ifndef NDEBUG
#include <iostream>
#endif

namespace sorv {

using forms::Align;
using forms::Colour;
using forms::Control;
using forms::Font;
using forms::Kind;
using Sys = forms::Colour::System;

// MainWindow.h declares both addresses extern, and that declaration gives these const pointers
// external linkage. If they were defined without it in view, they would be local to this source
// file.
const char* const kProjectPage = "https://sorvane.example.org/";
const char* const kContactAddress = "sorvane@example.org";

namespace {
// The link shows the page's address without its scheme; a click opens the full one.
const char* const kProjectPageText = "sorvane.example.org";
} // namespace

namespace {

const Font kTahoma9Bold{"Tahoma", 9, true};
const Font kArial9{"Arial", 9};

// The controls of the main window that app/ wires itself.
struct MainControls : FeatureState {
    // Tab number, page number and role number are the same index, which also selects the entry in
    // hooks.declarePage and hooks.loadTab. A new tab therefore needs its place in all of them.
    std::array<Control*, kTabCount> tabs{};  // optTab
    std::array<Control*, kTabCount> pages{}; // frmMain
    // The slot equals the index of btnGo and the number handed to btnGoClick. wireFSorvane
    // dereferences all four without a test, so the declaring functions must fill them all.
    std::array<Control*, 4> go{};            // btnGo: Play, UnrealEd, Close, Preferences
    std::array<Control*, 2> links{};         // lblLink
    Control* version = nullptr;              // lblVer
    Control* gameName = nullptr;             // lblUnText
    Control* gameColour = nullptr;           // shpUnColor
    // Both pointers of a role may be null, which swapTabs takes as "leave this as it is".
    std::array<PageRoles, kTabCount> roles{};
};

// The header, the tab buttons, the four empty pages, Close and Preferences.
void declareHeader(forms::Form& f, MainControls& m)
{
    // The band begins left of and above the window and ends at 10335 - 480 = 9855, well past the
    // form's width of 5775, so its side edges stay out of sight. Its bottom lies at 975, just
    // under the top of shpUnColor at 960.
    f.add(Kind::Shape, "shpBack").at(-480, -120, 10335, 1095).fill(Colour::sys(Sys::ActiveTitle));
    f.add(Kind::Label, "lblTxt", 0)
        .at(120, 120, 1815, 495)
        .caption("Sorvane")
        .font(Font{"Tahoma", 21.75})
        .fore(Colour::sys(Sys::TitleText))
        .transparent();
    f.add(Kind::Label, "lblTxt", 2)
        .at(1920, 160, 615, 375)
        .caption("2004")
        .font(Font{"Tahoma", 14.25})
        .fore(Colour::sys(Sys::TitleText))
        .transparent();
    f.add(Kind::Label, "lblTxt", 1)
        .at(165, 600, 1695, 255)
        .caption("Unreal Tournament toolbox")
        .font(kSmallFonts)
        .fore(Colour::sys(Sys::TitleText))
        .transparent();
    // The caption holds until showGameIdentity replaces it, and stays when the identity has no
    // colour.
    m.gameName = &f.add(Kind::Label, "lblUnText")
                      .at(4560, 780, 1215, 315)
                      .caption("UTxxxx")
                      .align(Align::Right)
                      .font(kTahoma9Bold)
                      .transparent();
    m.gameColour =
        &f.add(Kind::Shape, "shpUnColor").at(-120, 960, 10335, 45).fill(Colour::sys(Sys::White)).borderless();

    static const char* const kTabs[] = {"Profiles", "Cache", "Demo", "About"};
    // The first three buttons are 1320 apart but 1335 wide, so neighbours share 15 units of
    // border. About stands apart: Demo ends at 4095, About starts at 4320 and ends at 5655, 120
    // short of the form's width.
    static const int kTabLeft[] = {120, 1440, 2760, 4320};
    for (int i = 0; i < kTabCount; ++i)
        m.tabs[std::size_t(i)] =
            &f.add(Kind::OptionButton, "optTab", i).at(kTabLeft[i], 1080, 1335, 255).caption(kTabs[i]);
    // Set before wireFSorvane attaches the click handlers, so selecting the first tab here cannot
    // run swapTabs.
    m.tabs[0]->setValue(1);
    // The four frames share one rectangle and lie on top of each other; swapTabs changes the page
    // by bringing one to the front.
    for (int i = 0; i < kTabCount; ++i)
        m.pages[std::size_t(i)] = &f.add(Kind::Frame, "frmMain", i).at(-120, 1440, 6615, 4335).caption(kTabs[i]);

    m.go[2] = &f.add(Kind::Button, "btnGo", 2).at(120, 5925, 1215, 375).caption("Close");
    f.setCancelButton(m.go[2]);
    m.go[3] = &f.add(Kind::Button, "btnGo", 3).at(1440, 5925, 1215, 375).caption("Preferences");
    f.add(Kind::Label, "lblWIP")
        .at(4200, 6000, 1455, 255)
        .caption("BETA")
        .align(Align::Right)
        .font(Font{"MS Sans Serif", 8.25, true})
        .fore(Colour::rgb(192, 0, 0))
        .transparent();
    m.version = &f.add(Kind::Label, "lblVer")
                     .at(3720, 6240, 1935, 135)
                     .caption("vX.X Build X")
                     .align(Align::Right)
                     .font(kSmallFonts)
                     .transparent();
}

// The Play and UnrealEd buttons on the Profiles page: they launch the
// game and the editor with the selected pair.
void declareLaunchButtons(forms::Form& f, Control& page, MainControls& m)
{
    m.go[1] = &f.add(Kind::PictureButton, "btnGo", 1)
                   .in(page)
                   .at(3240, 3480, 1215, 615)
                   .caption("Unreal&Ed")
                   .picture("applications-development");
    m.go[0] = &f.add(Kind::PictureButton, "btnGo", 0)
                   .in(page)
                   .at(4560, 3480, 1215, 615)
                   .caption("&Play")
                   .picture("media-playback-start");
}

// The About page.
void declareAboutPage(forms::Form& f, Control& page, MainControls& m)
{
    Font heading = kArial9;
    heading.bold = true;
    Font reason = kArial9;
    reason.italic = true;
    struct Line {
        int index;
        const char* text;
        int left, top, width;
        const Font* font;
    };
    // The rows keep pointers to the fonts, so heading and reason must live until the loop below
    // has run. The first number is the index of lblAbout, which need not follow the order on the
    // page: index 2 stands between 4 and 5.
    const Line lines[] = {
        {0, "Author", 360, 360, 2055, &heading},
        {1, "The Sorvane developers", 480, 600, 2055, &kArial9},
        {3, "Additional coding", 360, 960, 2055, &heading},
        {4, "The Vandrel contributors", 480, 1200, 2055, &kArial9},
        {2, "Special Thanks To", 360, 1560, 2055, &heading},
        {5, "Our demo recorders", 480, 1800, 2055, &kArial9},
        {6, "for the initial idea", 2640, 1800, 3255, &reason},
        {7, "Every server admin", 480, 2040, 2055, &kArial9},
        {8, "for his enthusiastic support", 2640, 2040, 3255, &reason},
        {13, "The clan of testers", 480, 2280, 2055, &kArial9},
        {14, "as my first betatester", 2640, 2280, 3255, &reason},
        {11, "All the italian UT community.", 480, 2640, 4575, &kArial9},
        {9, "Contacts", 360, 3240, 2055, &heading},
    };
    for (const Line& l : lines)
        f.add(Kind::Label, "lblAbout", l.index)
            .in(page)
            .at(l.left, l.top, l.width, 255)
            .caption(l.text)
            .font(*l.font)
            .transparent();

    Font link = kArial9;
    link.underline = true;
    m.links[0] = &f.add(Kind::Label, "lblLink", 0)
                      .in(page)
                      .at(480, 3480, 2415, 255)
                      .caption(kProjectPageText)
                      .font(link)
                      .fore(Colour::rgb(0, 0, 255))
                      .transparent()
                      .link();
    m.links[1] = &f.add(Kind::Label, "lblLink", 1)
                      .in(page)
                      .at(480, 3720, 2415, 255)
                      .caption(kContactAddress)
                      .font(link)
                      .fore(Colour::rgb(0, 0, 255))
                      .transparent()
                      .link();
    Control& first =
        infoBox(f, page, "txtAbout", 1).at(3240, 3480, 1935, 285).caption("demos.example.org").font(kArial9);
    infoBox(f, page, "txtAbout", 2).at(3240, 3720, 1935, 285).caption("maps.example.org").font(kArial9);
    // Pairs the Preferences button with the first address box. The button comes from
    // declareHeader, so that function has to run before this one.
    m.roles[std::size_t(Tab::About)] = {m.go[3], &first};
}

// Runs one step of the tab switch on the control `name` (shown as
// "name(index)" for a member of an array), as carryOn does.
void step(const std::string& name, int index, const std::function<void()>& fn)
{
    // A negative index marks a control outside an array: "frmMain" with 1 is named "frmMain(1)",
    // while a name with -1 stays bare.
    carryOn(index >= 0 ? name + "(" + std::to_string(index) + ")" : name, fn);
}

MainControls& mainControls(App& app)
{
    // The state is null until the slots filled by makeFSorvane have reached the app. Callers use
    // the reference at once, so a wrong start order ends in this exception instead of a null
    // access.
    MainControls* m = app.state<MainControls>();
    if (!m)
        throw std::logic_error("the main window is not declared");
    return *m;
}

} // namespace

Control& infoBox(forms::Form& f, Control& page, const char* name, int index)
{
    return f.add(Kind::TextBox, name, index).in(page).locked().borderless().back(Colour::sys(Sys::ButtonFace));
}

std::unique_ptr<forms::Form> makeFSorvane(const AppHooks& hooks, StateSlots& states)
{
    auto form = std::make_unique<forms::Form>("FSorvane");
    forms::Form& f = *form;
    f.setCaption("Sorvane 2004");
    f.setSize(5775, 6405);
    f.border = forms::BorderStyle::FixedSingle;
    f.minButton = true;
    f.maxButton = false;
    f.startPosition = forms::StartPosition::CenterScreen;
    f.iconName = "sorvane";
    auto m = std::make_unique<MainControls>();
    // Has to come first: the frames the pages are built in, and the Preferences button that the
    // About page uses, are created here.
    declareHeader(f, *m);
    // About is left out because it has no declaring hook here; declareAboutPage builds it and sets
    // its roles.
    for (const Tab tab : {Tab::Profiles, Tab::Cache, Tab::Demo}) {
        const auto i = std::size_t(tab);
        // With an empty hook the page stays blank and its roles stay null.
        if (hooks.declarePage[i])
            m->roles[i] = hooks.declarePage[i](f, *m->pages[i], states);
        if (tab == Tab::Profiles) {
            declareLaunchButtons(f, *m->pages[i], *m);
            // Play steps in only when the page named no default button of its own. The test must
            // follow declareLaunchButtons, which fills go[0].
            if (!m->roles[i].defaultButton)
                m->roles[i].defaultButton = m->go[0];
        }
    }
    declareAboutPage(f, *m->pages[std::size_t(Tab::About)], *m);
    f.setDefaultButton(m->go[0]);
    // Handed over last, since everything above writes through *m. The move passes on ownership
    // without relocating the object.
    states.setState(std::move(m));
    return form;
}

void showGameIdentity(App& app)
{
    const MainControls& m = mainControls(app);
    const GameIdentity& id = app.id;
    // The colour decides about the caption too: without one, the label keeps "UTxxxx" and the bar
    // stays white.
    if (id.gameColour) {
        m.gameName->setText(id.gameCaption);
        m.gameName->setForeColour(Colour::fromBgr(*id.gameColour));
        m.gameColour->setFillColour(Colour::fromBgr(*id.gameColour));
    }
}

void swapTabs(App& app, int index)
{
    // Checked before the casts below, where -1 would turn into a huge array index.
    if (index < 0 || index >= kTabCount)
        return;
    forms::Form& f = *app.main;
    const MainControls& m = mainControls(app);
    Control& page = *m.pages[std::size_t(index)];
    // The order matters: the page comes to the front, then loads, and the focus is set last, so
    // loading cannot take it away again. Separate steps let the button and the focus be set even
    // when loading fails.
    step("frmMain", index, [&] { page.bringToFront(); });
    // The tab's loading steps work on the controls of its page.
    if (const auto& load = app.hooks.loadTab[std::size_t(index)])
        step("frmMain", index, [&] { load(app); });
    const PageRoles& roles = m.roles[std::size_t(index)];
    // A page without a default button keeps the one that was set before the switch.
    if (Control* b = roles.defaultButton)
        step(b->name(), b->index(), [&] { f.setDefaultButton(b); });
    if (Control* c = roles.focus)
        step(c->name(), c->index(), [&] { c->setFocus(); });
}

void focusPage(App& app, Tab tab)
{
    // Runs outside step, so an exception from setFocus reaches the caller. The tab itself is not
    // changed.
    if (Control* c = mainControls(app).roles[std::size_t(tab)].focus)
        c->setFocus();
}

std::string versionText()
{
    // The revision is what appears as the build: major 0, minor 4 and revision 23 give "v0.4 build
    // 23".
    const plat::Version v = plat::programVersion();
    return "v" + std::to_string(v.major) + "." + std::to_string(v.minor) + " build " + std::to_string(v.revision);
}

void wireFSorvane(App& app)
{
    forms::Form& f = *app.main;
    // Needs app.main and the stored controls, so the window must have been declared and its states
    // handed to the app first.
    const MainControls& m = mainControls(app);
    // The index is captured by value because the loop variable is gone when a click arrives. The
    // app is captured by reference and must outlive these handlers.
    for (int i = 0; i < kTabCount; ++i)
        m.tabs[std::size_t(i)]->onClick = [&app, i] { swapTabs(app, i); };
    for (int i = 0; i < 4; ++i)
        m.go[std::size_t(i)]->onClick = [&app, i] { btnGoClick(app, i); };
    m.links[0]->onClick = [] { plat::shellOpen(kProjectPage, ""); };
    m.links[1]->onClick = [] {
        plat::shellOpen(std::string("mailto:") + kContactAddress + "?subject=Sorvane2004", "");
    };
    m.version->setText(versionText());

    f.onUnload = [&app] { shutdownApp(app); };

    // The pages' hooks run last, so a hook that assigns onClick on a control wired above replaces
    // that handler.
    for (const auto& wire : app.hooks.wireMainWindow)
        wire(app);
}

} // namespace sorv
