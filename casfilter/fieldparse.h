// Applies one line of a record, in CurrentLine, to the record being built,
// by the tag in FieldTag.
#pragma once

void ParseFieldLine();
