#pragma once

class QMessageBox;
class QWidget;

namespace tavlo {

class DiagnosticLogger;

// The contact-support alert: whether to save and attach the diagnostics
// log, with "Save Log & Write…" (the default), "Just Write Email" and
// "Cancel", in that order.
QMessageBox* makeContactSupportAlert(QWidget* parent);

// Shows the alert modally and acts on the answer (handleContactSupportChoice).
// GUI thread.
void showContactSupportAlert(QWidget* parent = nullptr, DiagnosticLogger* logger = nullptr);

}  // namespace tavlo
