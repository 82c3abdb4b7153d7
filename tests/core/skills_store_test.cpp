/*
 * Takes skill files through their whole life on an offline Core: parsing and refusal, storage in
 * the prefs, listing together with the server's skills, switching on and off, removal, and
 * matching against a user's question. User skills live in prefs.user_skills and server skills in
 * core->server_skills, while skills_off holds the ids that are switched off from either source.
 * Listing and matching read all three, so the tests fill them first and then check the combined
 * result.
 */
#include "core/skills_store.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../support/offline_core.hpp"
#include "core/config_file.hpp"
#include "core/core.hpp"
#include "core/skill_file.hpp"
#include "platform/files.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

class SkillsTest : public OfflineCoreTest {
 protected:
  // Index 0 is the front of the list. at() throws when there is no such skill, so a failed add
  // cannot turn into a read past the end.
  json own(std::size_t i) { return core->prefs.copy().user_skills.at(i); }
};

TEST_F(SkillsTest, SkillFilesAcceptedOrRefused) {
  struct Case {
    const char* name;
    std::string file_name;
    std::string text;
    std::string error;  // empty: accepted
  };
  // The rows sit on the limits. "# T\n" is 4 bytes, so 7 more give a refused 11 and 8 more an
  // accepted 12, and 19997 more give a refused 20001. The nested row is about 18000 bytes, below
  // that upper size, so its depth is what gets it refused. The last three rows put a secret in the
  // recipe, the title and a trigger in turn, because each of these parts is checked.
  const Case cases[] = {
      {"11 bytes", "a.md", "# T\nabcdefg", kSkillNotASkill},
      {"12 bytes with an 8-byte recipe", "a.md", "# T\nabcdefgh", ""},
      {"20001 bytes", "a.md", "# T\n" + std::string(19997, 'x'), kSkillNotASkill},
      {"recipe too short", "a.md", "# A long enough title\nshort", kSkillNotASkill},
      {"steps as a list", "a.json", R"({"title": "T", "steps": ["a", "b"]})", kSkillNotASkill},
      {"broken JSON", "a.json", R"({"title": "T", "recipe": )", kSkillNotASkill},
      {"steps as text", "a.json", R"({"title": "T", "steps": "Open it and go"})", ""},
      {"nested past the bound", "a.json",
       R"({"title": "T", "steps": "Open it and go", "x": )" + std::string(9000, '[') +
           std::string(9000, ']') + "}",
       kSkillNotASkill},
      {"card number in the recipe", "a.md", "# Pay\nType 4111 1111 1111 1111 and send",
       kSkillHasSecret},
      {"key in the title", "a.md", "# sk-abcdefghijklmnop\nDo the thing now", kSkillHasSecret},
      {"key in a trigger", "a.md", "# Deploy\nwhen: ghp_abcdefghijkl\nRun the deploy",
       kSkillHasSecret},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptying the prefs lets the count below be exactly 1 or 0 for the row at hand.
    core->prefs.replace(Config{});
    Status s = skill_add(*core, c.file_name, c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(s.ok()) << s.error();
      EXPECT_EQ(core->prefs.copy().user_skills.size(), 1u);
    } else {
      ASSERT_FALSE(s.ok());
      EXPECT_EQ(s.error(), c.error);
      EXPECT_TRUE(core->prefs.copy().user_skills.empty());
    }
  }
}

TEST_F(SkillsTest, TextFormTitleTriggersAndRecipe) {
  ASSERT_TRUE(skill_add(*core, "x.md",
                        "# Pivot tables\r\nwhen: Excel, , PIVOT table\r\nSelect the data\r\n"
                        "Insert a pivot table\r\n")
                  .ok());
  // The id is "my-" plus the lower-cased title with hyphens. Triggers are trimmed and lower-cased,
  // the empty one between the commas is dropped, and the carriage returns are gone from the
  // recipe.
  EXPECT_EQ(own(0), (json{{"id", "my-pivot-tables"},
                          {"title", "Pivot tables"},
                          {"when", {"excel", "pivot table"}},
                          {"recipe", "Select the data\nInsert a pivot table"},
                          {"mine", true}}));
  EXPECT_TRUE(files::read(*config_path(*desktop.folders)).has_value());
}

TEST_F(SkillsTest, LastTriggerLineWinsAndBilaCounts) {
  ASSERT_TRUE(
      skill_add(*core, "m.md", "# Minutes\nwhen: meeting\nBila: rekod mesyuarat\nOpen the recorder")
          .ok());
  // A later trigger line replaces the earlier one instead of adding to it, so "meeting" is lost.
  EXPECT_EQ(own(0)["when"], (json{"rekod mesyuarat"}));
}

TEST(SkillFile, NamesTitlesTriggersAndIds) {
  // Separators turn into spaces, and a repeated extension is removed completely.
  EXPECT_EQ(title_from_file_name("weekly_sales-report.md"), "weekly sales report");
  EXPECT_EQ(title_from_file_name("notes.md.md"), "notes");
  // Triggers are neighbouring word pairs once "a" is dropped: make, pivot, table gives "make
  // pivot" and "pivot table". Two words give a single pair.
  EXPECT_EQ(triggers_from_title("Make a Pivot Table"),
            (std::vector<std::string>{"make pivot", "pivot table"}));
  EXPECT_EQ(triggers_from_title("Fix it"), (std::vector<std::string>{"fix it"}));
  // Letters outside ASCII are dropped, not converted, so a title made only of them leaves the bare
  // prefix. The limit of 40 characters applies to the part after "my-".
  EXPECT_EQ(own_skill_id("Résumé tips!"), "my-rsum-tips");
  EXPECT_EQ(own_skill_id("日本語"), "my-");
  EXPECT_EQ(own_skill_id(std::string(50, 'a')), "my-" + std::string(40, 'a'));
}

TEST_F(SkillsTest, TitleFromTheFileNameWhenTheFileHasNone) {
  ASSERT_TRUE(skill_add(*core, "weekly_sales-report.md", "Open the sheet and total it").ok());
  EXPECT_EQ(own(0)["title"], "weekly sales report");
  EXPECT_EQ(own(0)["when"], (json{"weekly sales", "sales report"}));
}

TEST_F(SkillsTest, SameIdReplacesAndGoesToTheFront) {
  ASSERT_TRUE(skill_add(*core, "a.md", "# Alpha\nFirst recipe here").ok());
  ASSERT_TRUE(skill_add(*core, "b.md", "# Beta\nSecond recipe here").ok());
  // The id ignores case, so this title also maps to "my-alpha" and takes the place of the first
  // skill. The new entry goes to the front, which leaves Beta second.
  ASSERT_TRUE(skill_add(*core, "c.md", "# ALPHA\nNewer recipe here").ok());
  auto skills = core->prefs.copy().user_skills;
  ASSERT_EQ(skills.size(), 2u);
  EXPECT_EQ(skills[0]["recipe"], "Newer recipe here");
  EXPECT_EQ(skills[1]["id"], "my-beta");
}

TEST_F(SkillsTest, FortyOwnSkillsRefuseEvenAReplacement) {
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(skill_add(*core, "s.md", "# Skill " + std::to_string(i) + "\nDo step one").ok());
  }
  // "Skill 3" already exists, so replacing it would not make the list longer. It is still refused,
  // because a full list of 40 turns away any add.
  Status s = skill_add(*core, "s.md", "# Skill 3\nDo step two");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), kSkillsFull);
}

TEST_F(SkillsTest, ListTogglesAndRemoves) {
  ASSERT_TRUE(skill_add(*core, "a.md", "# Alpha\n" + std::string(500, 'r')).ok());
  // The server's list is used as it comes: unknown keys are dropped, a missing "when" shows as
  // null, and an entry that is not an object is still listed, with an empty id.
  core->server_skills.replace({json{{"id", "srv-1"}, {"title", "Server"}, {"extra", 1}}, json(7)});
  ASSERT_TRUE(skill_toggle(*core, "srv-1", false).ok());
  // Switching off twice must leave one entry in skills_off, so that switching on once clears it.
  ASSERT_TRUE(skill_toggle(*core, "srv-1", false).ok());
  json list = skills_list(*core)["skills"];
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["recipe"].get<std::string>().size(), 400u);
  EXPECT_EQ(list[0]["mine"], true);
  EXPECT_EQ(list[1], (json{{"id", "srv-1"},
                           {"title", "Server"},
                           {"when", nullptr},
                           {"recipe", ""},
                           {"mine", false},
                           {"on", false}}));
  EXPECT_EQ(list[2]["id"], "");
  EXPECT_EQ(core->prefs.copy().skills_off, (std::vector<std::string>{"srv-1"}));
  ASSERT_TRUE(skill_toggle(*core, "srv-1", true).ok());
  EXPECT_TRUE(core->prefs.copy().skills_off.empty());
  ASSERT_TRUE(skill_remove(*core, "my-alpha").ok());
  // Removing a server skill reports success but takes nothing away: the list goes from 3 to 2
  // through "my-alpha" alone.
  ASSERT_TRUE(skill_remove(*core, "srv-1").ok());
  EXPECT_EQ(skills_list(*core)["skills"].size(), 2u);
}

TEST_F(SkillsTest, MatchPrefersMoreTriggersThenEarlierSkills) {
  ASSERT_TRUE(skill_add(*core, "a.md", "# Excel only\nwhen: excel\nOpen Excel first").ok());
  ASSERT_TRUE(skill_add(*core, "b.md", "# Pivots\nwhen: excel, pivot table\nMake the pivot").ok());
  core->server_skills.replace(
      {json{{"id", "srv"}, {"when", {"excel", "PIVOT TABLE"}}, {"recipe", "server way"}}});
  // Both triggers of "my-pivots" and of "srv" occur in the text, against one for the Excel skill.
  // The tie at two goes to the user's own skill, which comes before the server's. With that one
  // switched off, "srv" wins with two against one, although it stands later.
  auto best = match_skill(*core, "Open EXCEL and make a pivot table");
  ASSERT_TRUE(best);
  EXPECT_EQ((*best)["id"], "my-pivots");

  ASSERT_TRUE(skill_toggle(*core, "my-pivots", false).ok());
  best = match_skill(*core, "open excel and make a pivot table");
  ASSERT_TRUE(best);
  EXPECT_EQ((*best)["id"], "srv");
  EXPECT_FALSE(match_skill(*core, "something unrelated"));
}

TEST_F(SkillsTest, JsonTriggersKeepTheirCaseAndStillMatch) {
  ASSERT_TRUE(
      skill_add(
          *core, "b.json",
          R"({"title": "Backup", "when": ["Back Up"], "recipe": "Open the backup tool and press Start"})")
          .ok());
  // Triggers from JSON are stored as written, unlike those of the text form, so matching has to
  // ignore case on the trigger side too.
  EXPECT_EQ(own(0)["when"], (json{"Back Up"}));
  EXPECT_TRUE(match_skill(*core, "how do I back up my files"));
}

}  // namespace
}  // namespace mentovo
