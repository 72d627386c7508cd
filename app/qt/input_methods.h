#pragma once
// Input-method settings of a form's text-entry controls.

class QWidget;

namespace halvoris::qt {

// For every text-entry control on the form (line edits, the file-name edits included, text
// edits, list views, combo boxes, spin and date boxes): no input-method hints, input methods
// allowed. Focusing such a control then leaves the user's current input method as it is.
// Other controls are left alone.
void ResetInputMethods(QWidget* form);

}  // namespace halvoris::qt
