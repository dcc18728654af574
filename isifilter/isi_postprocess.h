// The second half of LOADREF: the fields of the record just read joined,
// cased, split and extended.
#pragma once

void PostProcessRecord();
