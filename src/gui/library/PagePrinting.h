#pragma once

class QPrinter;
class QWidget;

namespace zarvic::gui {

class NavigatorFrame;

// Printing the page a browser frame shows. The browser lays the page out on the printer's paper
// itself (NavigatorFrame::printPdf): at the width of the paper inside the printer's margins,
// which stay blank and even, so nothing runs past the page's right side.

// Prints the page on `printer` with its paper, orientation and margins. A printer that writes a
// PDF file gets the browser's document as it is (its text stays text); other printers and the
// preview get its pages as pictures, 300 dots per inch at most (150 in the preview), each filling
// the printer's page inside the margins. False when the page could not be laid out or printed.
bool printPage(NavigatorFrame& frame, QPrinter& printer);

// The print preview dialog of the page: the printer's paper with the margins of
// NavigatorFrame::printLayout() until the learner chooses others; it prints through printPage()
// and tells the learner when printing fails.
void showPrintPreview(NavigatorFrame& frame, QWidget* owner);

} // namespace zarvic::gui
