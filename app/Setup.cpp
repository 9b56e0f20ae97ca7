// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Setup.h"

#include "settings/Schema.h"

namespace sorv {

using forms::Align;
using forms::Colour;
using forms::Font;
using forms::Kind;

// Builds the game choice as a dialog with three picture buttons and reports the answer through a
// string owned by the caller. Each button's handler stores the key of its game in that string and
// unloads the form. The handlers hold a reference to it, so the string must live as long as the
// form can be clicked. askGame supplies it, shows the form modally and returns the result.
std::unique_ptr<forms::Form> makeFSetup(std::string& chosenGame)
{
    auto form = std::make_unique<forms::Form>("FSetup");
    forms::Form& f = *form;
    f.setCaption("Sorvane Setup");
    f.setSize(4455, 3495);
    f.border = forms::BorderStyle::FixedToolWindow;
    f.minButton = false;
    f.maxButton = false;
    f.showInTaskbar = false;
    f.startPosition = forms::StartPosition::CenterScreen;

    // Filled shapes first: they lie beneath the buttons and labels.
    f.add(Kind::Shape, "shpBack", 0).at(-240, -540, 10335, 1095).fill(Colour::sys(Colour::System::ActiveTitle));
    const auto game = games();
    static const int kBarTop[] = {1440, 2220, 3060};
    for (int i = 0; i < 3; ++i)
        f.add(Kind::Shape, "shpUnColor", i)
            .at(-540, kBarTop[i], 6195, 45)
            .fill(Colour::fromBgr(game[std::size_t(i)].colour))
            .borderless();

    f.add(Kind::Label, "lblTxt", 0)
        .at(60, 0, 4335, 495)
        .caption("Sorvane startup")
        .align(Align::Center)
        .font(Font{"Tahoma", 21.75})
        .fore(Colour::sys(Colour::System::TitleText))
        .transparent();
    f.add(Kind::Label, "Label1")
        .at(120, 720, 3915, 255)
        .caption("Which Unreal Tournament should Sorvane handle?")
        .transparent();

    // The icons have to follow the order of games(), because one index selects the icon, caption,
    // colour and stored key.
    static const char* const kIcons[] = {"sorvane-ut2004", "sorvane-ut2003", "sorvane-ut99"};
    static const int kButtonTop[] = {1080, 1860, 2640};
    static const int kTextTop[] = {1260, 2040, 2880};
    for (int i = 0; i < 3; ++i) {
        forms::Control& b = f.add(Kind::PictureButton, "btnUnreal", i)
                                .at(1260, kButtonTop[i], 1815, 675)
                                .caption(game[std::size_t(i)].baseName)
                                .picture(kIcons[i]);
        // `i` is copied for each button, while the form and the result string are used by
        // reference.
        b.onClick = [&f, &chosenGame, i] {
            chosenGame = games()[std::size_t(i)].key;
            f.markShown(false);
            f.unload();
        };
        f.add(Kind::Label, "lblUnText", i)
            .at(3240, kTextTop[i], 1215, 315)
            .caption(game[std::size_t(i)].key)
            .align(Align::Right)
            .font(Font{"Tahoma", 9, true})
            .fore(Colour::fromBgr(game[std::size_t(i)].colour))
            .transparent();
    }

    // Load handler.
    chosenGame = "UT2004";
    return form;
}

std::string askGame(forms::Dialogs& dialogs)
{
    // Declared before the form, so it is destroyed after it and the handlers' reference stays
    // valid.
    std::string chosen;
    auto form = makeFSetup(chosen);
    dialogs.showModal(*form, nullptr);
    return chosen;
}

} // namespace sorv
