#pragma once

class QApplication;

// Labels and tooltips show their text as it stands. Qt reads a label's text
// as markup when it merely looks like markup, and markup loads the pictures
// it names: an operator, company, product or cell text such as
// "<img src=/dev/zero>" would read that device on every window that shows
// it, and "<font size=7>" would draw it large.
//
// Installed once on the application, before the first window: every label
// that was not given a format of its own becomes plain text when Qt first
// polishes it, which Qt does before a label measures or draws its text. A
// tooltip is such a label too (Qt polishes it before it takes the text), so
// the tooltips of widgets, tabs and grid cells are covered as well. A label
// meant as markup sets Qt::RichText itself and escapes whatever it takes
// from data.
namespace PlainTextLabels {

// Safe to call more than once.
void install(QApplication &app);

} // namespace PlainTextLabels
