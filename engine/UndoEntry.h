#pragma once

/** One recorded change of steps, of the clock tick matrix or of a slider's value, with its undo and redo copies. */
struct UndoEntry
{
};
