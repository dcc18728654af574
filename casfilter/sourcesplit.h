// Cutting the record's source citation (SourceText) into the Journal,
// Volume, Issue, Pages and Editors slots, by document type.
#pragma once

// J: journal, volume, issue and pages.
void SplitJournalSource();
// D, P, T: the name only.
void SplitOtherSource();
// B, C: editors (after "EDITED BY:"), name and pages.
void SplitBookSource();
