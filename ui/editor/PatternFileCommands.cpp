// The pattern menu's "Export" and "Import" items.

#include "ui/editor/PluginEditor.h"

void PeloxKvt1AudioProcessorEditor::exportPatternFile() {}

void PeloxKvt1AudioProcessorEditor::importPatternFile() {}
