/*
 * Fills in the text of the Lab's help pop-ups. In each view, screenStart ties the widget members
 * to their names and then hands localizeWith a callback to setTexts, which writes the localized
 * strings. The heading and the close label use the same keys in all five views, while the body
 * text has a key per pop-up.
 */
#include "game/views/lab/lab_help_views.h"

#include "game/views/lab/lab_widgets.h"

namespace corvane::game {

namespace {

constexpr const char* HELP_HEADER_KEY = "all.misc.header.help";
constexpr const char* CLOSE_KEY = "all.misc.button.close";

}  // namespace

void LabHelpView::screenStart() {
  // The widgets are declared before the callback is registered because setTexts writes through
  // header, text and closeText. It leaves icon alone.
  declareWidgets({{"header", header}, {"text", text}, {"closeText", closeText}, {"icon", icon}});
  // The lambda captures this, so it must not run once the view is gone.
  localizeWith([this] { setTexts(); });
}

void LabHelpView::setTexts() {
  lab::setLocalizedText(header, HELP_HEADER_KEY);
  lab::setLocalizedText(text, "lab.main.msg.help");
  lab::setLocalizedText(closeText, CLOSE_KEY);
  // Started last so that the layout update follows the new strings, whose lengths can differ by
  // language.
  startRoutine(ForceUpdateLayouts());
}

void StandardLaunchersHelpView::screenStart() {
  declareWidgets({{"header", header}, {"text", text}, {"closeText", closeText}});
  localizeWith([this] { setTexts(); });
}

void StandardLaunchersHelpView::setTexts() {
  lab::setLocalizedText(header, HELP_HEADER_KEY);
  lab::setLocalizedText(text, "lab.standard.msg.help");
  lab::setLocalizedText(closeText, CLOSE_KEY);
  startRoutine(ForceUpdateLayouts());
}

void UltimateBlastersHelpView::screenStart() {
  declareWidgets({{"header", header}, {"text", text}, {"closeText", closeText}});
  localizeWith([this] { setTexts(); });
}

void UltimateBlastersHelpView::setTexts() {
  lab::setLocalizedText(header, HELP_HEADER_KEY);
  lab::setLocalizedText(text, "lab.ultimate.msg.help");
  lab::setLocalizedText(closeText, CLOSE_KEY);
  startRoutine(ForceUpdateLayouts());
}

void ElementalsHelpView::screenStart() {
  declareWidgets({{"header", header}, {"text", text}, {"closeText", closeText}, {"icon", icon}});
  localizeWith([this] { setTexts(); });
}

void ElementalsHelpView::setTexts() {
  lab::setLocalizedText(header, HELP_HEADER_KEY);
  lab::setLocalizedText(text, "lab.elemental.msg.help");
  lab::setLocalizedText(closeText, CLOSE_KEY);
  startRoutine(ForceUpdateLayouts());
}

void PerksHelpView::screenStart() {
  declareWidgets({{"header", header}, {"text", text}, {"closeText", closeText}, {"icon", icon}});
  localizeWith([this] { setTexts(); });
}

void PerksHelpView::setTexts() {
  lab::setLocalizedText(header, HELP_HEADER_KEY);
  lab::setLocalizedText(text, "lab.perks.msg.help");
  lab::setLocalizedText(closeText, CLOSE_KEY);
  startRoutine(ForceUpdateLayouts());
}

}  // namespace corvane::game
