/*
 * Declares SelectionWord in EngineLink, turning a tagExportSelection into a tagCALLFUNCTIONPARA,
 * from forward declarations alone.
 */
#pragma once

struct tagCALLFUNCTIONPARA;
struct tagExportSelection;

namespace EngineLink {

tagCALLFUNCTIONPARA SelectionWord(const tagExportSelection& selection);

}  // namespace EngineLink
