// Settings key table: shape of the table and of the stored sections.
#include <catch2/catch.hpp>
#include <windows.h>

#include "shell/Settings.h"

TEST_CASE("The settings table stores 425 keys in nine sections, 50 of them not in environments") {
    int keys = 0, flagged = 0;
    for (int s = 0; s < SETTINGS_STORED_SECTIONS; s++) {
        REQUIRE(gSettingsSections[s] != nullptr);
        CHECK(gSettingsSections[s]->rowKind == SETTINGS_SECTION_ROW);
        // Row 0 of a section is its header, so the keys start at 1.
        for (int r = 1; r < gSettingsSectionRowCounts[s]; r++) {
            CHECK(gSettingsSections[s][r].rowKind == SETTINGS_KEY_ROW);
            keys++;
            if (gSettingsSections[s][r].keyFlags & KEY_NOT_IN_ENVIRONMENT) flagged++;
        }
    }
    // A null entry ends the list after the stored sections.
    CHECK(gSettingsSections[SETTINGS_STORED_SECTIONS] == nullptr);
    CHECK(keys == 425);
    CHECK(flagged == 50);
    int sections = 0;
    for (int i = 0; i < gSettingsKeyTableRows; i++)
        if (gSettingsKeyTable[i].rowKind == SETTINGS_SECTION_ROW) sections++;
    // The whole table has 21 section rows, more than the nine reached through gSettingsSections,
    // so a loop over gSettingsKeyTable also meets sections that are not stored.
    CHECK(sections == 21);
}
