// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainWindow.h"

#include "app/Launcher.h"
#include "platform/Platform.h"

#include <exception>
#include <functional>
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

const char* const kProjectPage = "https://sorvane.example.org/";
const char* const kContactAddress = "sorvane@example.org";

namespace {
// The link shows the page's address without its scheme; a click opens the full one.
const char* const kProjectPageText = "sorvane.example.org";
} // namespace

namespace {

const Font kSmallFonts{"Small Fonts", 6.75};
const Font kTahoma9Bold{"Tahoma", 9, true};
const Font kArial9{"Arial", 9};
const Font kArialBold{"Arial", 9.75, true};

void declareHeader(forms::Form& f)
{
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
    f.add(Kind::Label, "lblUnText")
        .at(4560, 780, 1215, 315)
        .caption("UTxxxx")
        .align(Align::Right)
        .font(kTahoma9Bold)
        .transparent();
    f.add(Kind::Shape, "shpUnColor").at(-120, 960, 10335, 45).fill(Colour::sys(Sys::White)).borderless();

    static const char* const kTabs[] = {"Profiles", "Cache", "Demo", "About"};
    static const int kTabLeft[] = {120, 1440, 2760, 4320};
    for (int i = 0; i < 4; ++i)
        f.add(Kind::OptionButton, "optTab", i).at(kTabLeft[i], 1080, 1335, 255).caption(kTabs[i]);
    f.ctl("optTab", 0).setValue(1);
    for (int i = 0; i < 4; ++i)
        f.add(Kind::Frame, "frmMain", i).at(-120, 1440, 6615, 4335).caption(kTabs[i]);

    Control& close = f.add(Kind::Button, "btnGo", 2).at(120, 5925, 1215, 375).caption("Close");
    f.setCancelButton(&close);
    f.add(Kind::Button, "btnGo", 3).at(1440, 5925, 1215, 375).caption("Preferences");
    f.add(Kind::Label, "lblWIP")
        .at(4200, 6000, 1455, 255)
        .caption("BETA")
        .align(Align::Right)
        .font(Font{"MS Sans Serif", 8.25, true})
        .fore(Colour::rgb(192, 0, 0))
        .transparent();
    f.add(Kind::Label, "lblVer")
        .at(3720, 6240, 1935, 135)
        .caption("vX.X Build X")
        .align(Align::Right)
        .font(kSmallFonts)
        .transparent();
}

// The four small picture buttons beside a list.
void declareCommandButtons(forms::Form& f, Control& page, const char* name, int firstTop)
{
    static const char* const kTips[] = {"Copy", "Delete", "Edit", "Rename"};
    static const char* const kIcons[] = {"edit-copy", "edit-delete", "document-edit", "edit-rename"};
    for (int i = 0; i < 4; ++i)
        f.add(Kind::PictureButton, name, i)
            .in(page)
            .at(240, firstTop + 360 * i, 375, 375)
            .tip(kTips[i])
            .picture(kIcons[i]);
}

void declareProfilesPage(forms::Form& f)
{
    Control& page = f.ctl("frmMain", 0);
    f.add(Kind::Label, "lblProfiles", 1)
        .in(page)
        .at(660, 240, 735, 195)
        .caption("User")
        .font(kArialBold)
        .fore(Colour::sys(Sys::ActiveTitle));
    f.add(Kind::List, "lstProfiles").in(page).at(660, 480, 2415, 1620);
    declareCommandButtons(f, page, "btnProfile", 480);
    f.add(Kind::Label, "lblProfiles", 0)
        .in(page)
        .at(660, 2220, 735, 195)
        .caption("UT2004")
        .font(kArialBold)
        .fore(Colour::sys(Sys::ActiveTitle));
    f.add(Kind::List, "lstConfig").in(page).at(660, 2460, 2415, 1620);
    declareCommandButtons(f, page, "btnConfig", 2460);
    f.add(Kind::Label, "lblProfiles", 3)
        .in(page)
        .at(3180, 480, 1455, 135)
        .caption("Name")
        .font(kSmallFonts)
        .fore(Colour::sys(Sys::GrayText));
    f.add(Kind::Label, "lblProfData").in(page).at(3300, 600, 2415, 195).caption("xxx").mnemonic(false);
    f.add(Kind::Button, "btnProfileEx", 0).in(page).at(4560, 900, 1215, 375).caption("&Import...");
    f.add(Kind::Button, "btnProfileEx", 1).in(page).at(4560, 480, 1215, 375).caption("&Edit User...").hidden();
    f.add(Kind::PictureButton, "btnGo", 1)
        .in(page)
        .at(3240, 3480, 1215, 615)
        .caption("Unreal&Ed")
        .picture("applications-development");
    f.add(Kind::PictureButton, "btnGo", 0)
        .in(page)
        .at(4560, 3480, 1215, 615)
        .caption("&Play")
        .picture("media-playback-start");
}

void declareCachePage(forms::Form& f)
{
    Control& page = f.ctl("frmMain", 1);
    f.add(Kind::List, "lstCache").in(page).at(240, 240, 2955, 3570).multi(forms::MultiSelect::Extended);
    f.add(Kind::Button, "btnCache", 0).in(page).at(4020, 360, 1215, 375).caption("&Extract");
    f.add(Kind::Button, "btnCache", 1).in(page).at(4020, 780, 1215, 375).caption("Extract &to...");
    f.add(Kind::CheckBox, "chkCache").in(page).at(3840, 1380, 1575, 375).caption("Delete cache file after extracting");
    f.add(Kind::Line, "shpF").in(page).line(3360, 1980, 5760, 1980);
    f.add(Kind::Label, "lblCacheFld")
        .in(page)
        .at(3360, 2100, 2415, 1995)
        .caption("...")
        .font(kSmallFonts)
        .mnemonic(false);
    f.add(Kind::Label, "lblCache", 0)
        .in(page)
        .at(240, 3810, 1455, 135)
        .caption("Purge Cache Days")
        .font(kSmallFonts)
        .fore(Colour::sys(Sys::GrayText));
    f.add(Kind::HScrollBar, "hscCache").in(page).at(240, 3960, 2355, 255).range(0, 1000, 10, 100);
    f.add(Kind::TextBox, "txtCache")
        .in(page)
        .at(2700, 3960, 495, 255)
        .align(Align::Right)
        .font(Font{"Arial", 8.25})
        .tip("Defines after how many days a cached file will be deleted automatically");
}

// A borderless read-only box on the button-face colour.
Control& infoBox(forms::Form& f, Control& page, const char* name, int index)
{
    return f.add(Kind::TextBox, name, index).in(page).locked().borderless().back(Colour::sys(Sys::ButtonFace));
}

void declareDemoPage(forms::Form& f)
{
    Control& page = f.ctl("frmMain", 2);
    f.add(Kind::List, "lstDemos").in(page).at(240, 240, 5115, 1620);
    f.add(Kind::PictureButton, "btnDemos", 3).in(page).at(5400, 240, 375, 375).tip("Rename").picture("edit-rename");
    f.add(Kind::PictureButton, "btnDemos", 1).in(page).at(5400, 600, 375, 375).tip("Delete").picture("edit-delete");

    struct Heading {
        int index;
        const char* caption;
        int left, width;
        const char* box;
        const char* initial;
        int boxLeft, boxWidth;
    };
    static const Heading kHeadings[] = {
        {1, "Tickrate", 180, 735, "txtDemoTickrate", "#", 300, 495},
        {2, "Level", 1020, 1455, "txtDemoLevel", "level", 1140, 2535},
        {0, "Creation date", 3900, 1455, "txtDemoDate", "date time", 4020, 1695},
    };
    for (const Heading& h : kHeadings) {
        f.add(Kind::Label, "lblDemo", h.index)
            .in(page)
            .at(h.left, 1905, h.width, 135)
            .caption(h.caption)
            .font(kSmallFonts)
            .fore(Colour::sys(Sys::GrayText));
        infoBox(f, page, h.box, -1).at(h.boxLeft, 2065, h.boxWidth, 195).caption(h.initial);
    }
    f.add(Kind::Label, "lblDemos").in(page).at(240, 2700, 2175, 255).caption("Possible Missing Packages").transparent();
    f.add(Kind::CheckBox, "chkPacksAll").in(page).at(2280, 2680, 915, 255).caption("show all");
    f.add(Kind::List, "lstPacks").in(page).at(240, 2940, 2955, 1230).multi(forms::MultiSelect::Extended);
    f.add(Kind::PictureButton, "btnGoDemo", 0)
        .in(page)
        .at(4560, 3480, 1215, 615)
        .caption("&Play Demo")
        .picture("media-playback-start");
}

void declareAboutPage(forms::Form& f)
{
    Control& page = f.ctl("frmMain", 3);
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
    f.add(Kind::Label, "lblLink", 0)
        .in(page)
        .at(480, 3480, 2415, 255)
        .caption(kProjectPageText)
        .font(link)
        .fore(Colour::rgb(0, 0, 255))
        .transparent()
        .link();
    f.add(Kind::Label, "lblLink", 1)
        .in(page)
        .at(480, 3720, 2415, 255)
        .caption(kContactAddress)
        .font(link)
        .fore(Colour::rgb(0, 0, 255))
        .transparent()
        .link();
    infoBox(f, page, "txtAbout", 1).at(3240, 3480, 1935, 285).caption("demos.example.org").font(kArial9);
    infoBox(f, page, "txtAbout", 2).at(3240, 3720, 1935, 285).caption("maps.example.org").font(kArial9);
}

// Runs one step of the tab switch on the control `name` (shown as
// "name(index)" for a member of an array). A failing step is abandoned
// without a word to the user; a debug build writes the failure and the
// control's name to standard error.
void step(const char* name, int index, const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
#ifndef NDEBUG
        std::cerr << "swapTabs: the step on " << name;
        if (index >= 0)
            std::cerr << '(' << index << ')';
        std::cerr << " failed: " << e.what() << std::endl;
#else
        (void)name;
        (void)index;
        (void)e;
#endif
    }
}

} // namespace

std::unique_ptr<forms::Form> makeFSorvane()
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
    declareHeader(f);
    declareProfilesPage(f);
    declareCachePage(f);
    declareDemoPage(f);
    declareAboutPage(f);
    f.setDefaultButton(&f.ctl("btnGo", 0));
    return form;
}

void showGameIdentity(App& app)
{
    forms::Form& f = *app.main;
    const GameIdentity& id = app.id;
    if (id.gameColour) {
        f.ctl("lblUnText").setText(id.gameCaption);
        f.ctl("lblUnText").setForeColour(Colour::fromBgr(*id.gameColour));
        f.ctl("shpUnColor").setFillColour(Colour::fromBgr(*id.gameColour));
    }
    f.ctl("lblProfiles", 0).setText(id.gameKey);
    // Shown again when the mode changes back (the UT2004 option in Preferences).
    const bool shown = id.packageListMode == PackageListMode::Shown;
    f.ctl("lstPacks").setVisible(shown);
    f.ctl("chkPacksAll").setVisible(shown);
    f.ctl("lblDemos").setVisible(shown);
    if (id.packageListMode == PackageListMode::Disabled) {
        f.ctl("lstPacks").setEnabled(false);
        f.ctl("lstPacks").setBackColour(Colour::sys(Sys::ButtonFace));
        f.ctl("chkPacksAll").setEnabled(false);
    }
}

void swapTabs(App& app, int index)
{
    struct TabSpec {
        const char* defaultName;
        int defaultIndex;
        const char* focusName;
        int focusIndex;
    };
    static const TabSpec kTabs[kTabCount] = {
        {"btnGo", 0, "lstProfiles", -1},
        {"btnCache", 0, "lstCache", -1},
        {"btnGoDemo", 0, "lstDemos", -1},
        {"btnGo", 3, "txtAbout", 1},
    };
    if (index < 0 || index >= kTabCount)
        return;
    forms::Form& f = *app.main;
    const TabSpec& tab = kTabs[index];
    step("frmMain", index, [&] { f.ctl("frmMain", index).bringToFront(); });
    // The tab's loading steps work on the controls of its page.
    if (const auto& load = app.hooks.loadTab[std::size_t(index)])
        step("frmMain", index, [&] { load(app); });
    step(tab.defaultName, tab.defaultIndex, [&] { f.setDefaultButton(&f.ctl(tab.defaultName, tab.defaultIndex)); });
    step(tab.focusName, tab.focusIndex, [&] { f.ctl(tab.focusName, tab.focusIndex).setFocus(); });
}

std::string versionText()
{
    const plat::Version v = plat::programVersion();
    return "v" + std::to_string(v.major) + "." + std::to_string(v.minor) + " build " + std::to_string(v.revision);
}

void wireFSorvane(App& app)
{
    forms::Form& f = *app.main;
    for (int i = 0; i < 4; ++i) {
        f.ctl("optTab", i).onClick = [&app, i] { swapTabs(app, i); };
        f.ctl("btnGo", i).onClick = [&app, i] { btnGoClick(app, i); };
    }
    f.ctl("lblLink", 0).onClick = [] { plat::shellOpen(kProjectPage, ""); };
    f.ctl("lblLink", 1).onClick = [] {
        plat::shellOpen(std::string("mailto:") + kContactAddress + "?subject=Sorvane2004", "");
    };

    // After a small command button the focus goes back to its list.
    const std::pair<const char*, const char*> focusRule[] = {
        {"btnProfile", "lstProfiles"}, {"btnConfig", "lstConfig"}, {"btnDemos", "lstDemos"}};
    for (const auto& [buttons, list] : focusRule)
        for (Control* b : f.array(buttons))
            b->onMouseUp = [&f, list = std::string(list)](int, int) { f.ctl(list).setFocus(); };

    f.onUnload = [&app] { shutdownApp(app); };

    for (const auto& wire : app.hooks.wireMainWindow)
        wire(app);
}

} // namespace sorv
