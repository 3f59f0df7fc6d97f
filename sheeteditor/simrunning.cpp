// The running analysis; see simrunning.h.
#include "sheeteditor/simrunning.h"

namespace plexa {

// Hands out the one running-analysis record kept in gSpiceLink, so a change through the reference
// is what IsAnalysisRunning reports next.
RunningAnalysis& TheRunningAnalysis() { return gSpiceLink.running; }

bool IsAnalysisRunning(ProjectRecord** project, uint32_t* id, bool* paused) {
    const RunningAnalysis& running = gSpiceLink.running;
    if (project) *project = running.project;
    if (id) *id = running.id;
    if (paused) *paused = running.paused;
    return running.id != 0;
}

}  // namespace plexa
