#pragma once

class PeloxKvt1AudioProcessor;

/** Fills in the processor's interface hooks for flash windows: building a window from a stored record,
    describing an open window for the state stream, and the displays' areas. They depend on no editor, so a state
    restored before the editor exists (as the standalone host does at start-up) brings its windows back, and a
    state saved after the editor has gone still holds them. [message thread] */
void installFlashWindowHooks (PeloxKvt1AudioProcessor& processor);
