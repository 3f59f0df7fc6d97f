// The analysis that runs in the simulator (one at a time, of one project) and the run button's
// icon that turns while it runs, kept in the simulator link's record (design/simlink.h). The
// simulator tool bar (sheeteditor/simtools.h) records and shows it; the sheet pane reads it for
// its idle interval.
#pragma once

#include <cstdint>

#include "design/simlink.h"

namespace plexa {

struct ProjectRecord;

// The link's running analysis; the simulator tool bar changes it as runs start, pause and end.
RunningAnalysis& TheRunningAnalysis();

// True while an analysis runs; each output may be omitted.
bool IsAnalysisRunning(ProjectRecord** project, uint32_t* id, bool* paused);

}  // namespace plexa
