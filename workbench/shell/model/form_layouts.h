// The layouts of the two shell forms that hold the run-configuration files:
// the scenario editor (TScForm: a scenario file and its two data links) and
// the partner form (TBpForm: a business-partner or configuration file).
// Every page, component, caption and default is a row here; the windows are
// drawn from these rows and the settings readers and writers fill and read
// the FormModel they describe.
#pragma once

#include "workbench/shell/model/form_model.h"

namespace shell {

extern const FormLayout kScFormLayout;
extern const FormLayout kBpFormLayout;

// The source and target kinds, in the order of their radio groups.
inline constexpr int kKindDataFile = 0;
inline constexpr int kKindDatabaseLink = 1;
inline constexpr int kKindManualInput = 5;

// The partner form's directory grid titles: "FILE TYPE", "FILE EXTENTION",
// "DIRECTORY" in row 0, the eight standard type names down column 0.
void Gridtitles(FormModel& bpForm);

}  // namespace shell
