// Splitting a CAS source citation by document type.
#include <gtest/gtest.h>

#include <string>

#include "cas_casemap.h"
#include "cas_frame.h"
#include "cas_overseer.h"
#include "cas_sourcesplit.h"
#include "cas_state.h"
#include "cas_texthelp.h"
#include "exitproc.h"

namespace {

struct SplitCase {
  char letter;
  std::string source;  // as the SO handler leaves it: ending in a blank
  std::string journal, volume, issue, pages, editors;
};

const SplitCase SplitCases[] = {
    {'J', "J. Catal., 152(2), 245-256 ", "J. Catal.", "152", "2", "245-256", ""},
    {'J', "J. Catal., 152 (2 , 245-256 ", "J. Catal.", "152", "2", "245-256", ""},
    {'J', "J. Catal., 152(2) Suppl., 245 ", "J. Catal.", "152", "2", "245", ""},
    {'J', "Zeolites, 245-256 ", "Zeolites", "", "", "245-256", ""},
    {'J', "Zeolites ", "Zeolites", "", "", "", ""},
    {'J', "", "", "", "", "", ""},
    {'T', "Report ABC-12, 34 pp. ", "Report ABC-12", "", "", "", ""},
    {'P', "Ger. Offen. ", "Ger. Offen. ", "", "", "", ""},
    {'D', "", "", "", "", "", ""},
    {'B', "Catalysis, Edited by: Smith, J.; Jones, K.; Press, 120 pp. ", "Catalysis", "", "", "",
     "Smith, J.\r\nJones, K.\r\n"},
    {'C', "Proc. Conf., edited by: Smith, J.; Jones, K. ", "Proc. Conf.", "", "", "", "Smith, J.\r\n"},
    {'B', "Book, EDITED BY:Smith; ", "Book", "", "", "", "mith\r\n"},
    {'B', "Handbook of Zeolites, 512 ", "Handbook of Zeolites", "", "", "512", ""},
    {'C', "", "", "", "", "", ""},
};

TEST(CasSourceSplit, FillsTheSlotsOfEachDocumentType) {
  for (const SplitCase& c : SplitCases) {
    SCOPED_TRACE(std::string(1, c.letter) + " " + c.source);
    CasCoreStartup();
    AllocateBuffers();
    ClearRecord();
    AssignText(SourceText, c.source.data(), c.source.size());
    if (c.letter == 'J') SplitJournalSource();
    if (c.letter == 'D' || c.letter == 'P' || c.letter == 'T') SplitOtherSource();
    if (c.letter == 'B' || c.letter == 'C') SplitBookSource();
    EXPECT_EQ(RefRecord.Slot(Journal), c.journal);
    EXPECT_EQ(RefRecord.Slot(Volume), c.volume);
    EXPECT_EQ(RefRecord.Slot(Issue), c.issue);
    EXPECT_EQ(RefRecord.Slot(Pages), c.pages);
    EXPECT_EQ(RefRecord.Slot(Editors), c.editors);
    RunExitProcs();
  }
}

}  // namespace
