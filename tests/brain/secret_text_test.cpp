#include "privacy/secret_text.hpp"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>

namespace mentovo {
namespace {

struct SecretCase {
  const char* text;
  bool secret;
};

class SecretTextTable : public testing::TestWithParam<SecretCase> {};

TEST_P(SecretTextTable, Matches) {
  EXPECT_EQ(looks_like_secret(GetParam().text), GetParam().secret) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    KeyTypePrefixes, SecretTextTable,
    testing::Values(SecretCase{"my key sk-abcdefghijkl", true},  // 12 key characters
                    SecretCase{"my key sk-abcdefghijk", false},  // 11
                    SecretCase{"pk-ABCDEFGHIJKL", true}, SecretCase{"rk-0123456789_-", true},
                    SecretCase{"xsk-abcdefghijklmnop", false},  // glued to a letter
                    SecretCase{"_sk-abcdefghijklmnop", false},  // "_" is a word character
                    SecretCase{"(sk-abcdefghijklmnop)", true},
                    SecretCase{"-sk-abcdefghijklmnop", true},
                    SecretCase{"SK-abcdefghijklmnop", false},  // prefixes keep their case
                    SecretCase{"sk_abcdefghijklmnop", false},  // hyphen required
                    SecretCase{"sk-abcdef ghijklmnop", false},
                    SecretCase{"sk-sk-abcdefghijkl", true}));  // the second prefix

INSTANTIATE_TEST_SUITE_P(
    VendorPrefixes, SecretTextTable,
    testing::Values(SecretCase{"AKIAABCDEFGHIJ", true},     // 10 after the prefix
                    SecretCase{"AKIAABCDEFGHI", false},     // 9
                    SecretCase{"akiaabcdefghijkl", false},  // lower-case cloud prefix
                    SecretCase{"AIzaSyA1234567890", true}, SecretCase{"ghp_abcdefghij", true},
                    SecretCase{"ghp_abcdefghi", false}, SecretCase{"token=xoxb-1234567890", true},
                    SecretCase{"xoxp-1234567890", true}, SecretCase{"xoxz-1234567890", false},
                    SecretCase{"aghp_abcdefghijklmn", false}));

// Bodies of 36 letters and digits, the length these services issue.
#define BODY36 "A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6Q7r8"

INSTANTIATE_TEST_SUITE_P(
    NewerVendorForms, SecretTextTable,
    testing::Values(
        SecretCase{"STRIPE=sk_live_" BODY36, true}, SecretCase{"rk_live_51Hx8q2Lk4mZpQw9", true},
        SecretCase{"sk_live_mode is on", false},  // a setting's name
        SecretCase{"github_pat_11ABCDEFG0123456789_abcdefghijklmnopqrstuvwxyz", true},
        SecretCase{"github_pat_settings", false}, SecretCase{"gho_" BODY36, true},
        SecretCase{"gho_token_value", false}, SecretCase{"glpat-xYz12_AbC-34dEf56GhI", true},
        SecretCase{"glpat-short", false},
        SecretCase{"//registry.npmjs.org/:_authToken=npm_" BODY36, true},
        SecretCase{"echo $npm_config_cache_folder_location_for_this_user", false},
        SecretCase{"npm_package_version", false}, SecretCase{"HF_TOKEN=hf_" BODY36, true},
        SecretCase{"from huggingface_hub import hf_hub_download", false},
        SecretCase{"xhf_" BODY36, false}));  // glued to a letter

INSTANTIATE_TEST_SUITE_P(
    WebTokens, SecretTextTable,
    testing::Values(SecretCase{"Authorization: Bearer eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."
                               "eyJzdWIiOiIxMjM0NTY3ODkwIiwibmFtZSI6IkpvaG4ifQ."
                               "SflKxwRJSMeKKF2QT4fwpMeJf36POk6yJV_adQssw5c",
                               true},
                    SecretCase{"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.abcdefghijklmnop", true},
                    SecretCase{"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0", false},  // no signature
                    SecretCase{"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.short", false},
                    SecretCase{"eyJ.eyJ.eyJ", false},
                    SecretCase{"the word eyJumble and a.b.c", false},
                    SecretCase{"keyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.abcdefghijklmnop",
                               false}));

INSTANTIATE_TEST_SUITE_P(PrivateKeyHeaders, SecretTextTable,
                         testing::Values(SecretCase{"-----BEGIN PRIVATE KEY-----\nMIIEvQ", true},
                                         SecretCase{"-----BEGIN RSA PRIVATE KEY-----", true},
                                         SecretCase{"-----BEGIN OPENSSH PRIVATE KEY-----", true},
                                         SecretCase{"-----BEGIN EC PRIVATE KEY-----", true},
                                         SecretCase{"-----BEGIN ENCRYPTED PRIVATE KEY-----", true},
                                         SecretCase{"-----BEGIN PGP PRIVATE KEY BLOCK-----", true},
                                         SecretCase{"-----BEGIN PUBLIC KEY-----", false},
                                         SecretCase{"-----BEGIN CERTIFICATE-----", false},
                                         SecretCase{"-----BEGIN PGP PUBLIC KEY BLOCK-----", false},
                                         SecretCase{"BEGIN RSA PRIVATE KEY", false},  // no dashes
                                         SecretCase{"-----BEGIN RSA PRIVATE KEY", false},
                                         SecretCase{"a private key is kept private", false}));

INSTANTIATE_TEST_SUITE_P(
    CardNumbers, SecretTextTable,
    testing::Values(SecretCase{"card 4111 1111 1111 1111 thanks", true},
                    SecretCase{"4111-1111-1111-1111", true}, SecretCase{"4111111111111111", true},
                    SecretCase{"1234567890123", true},             // 13 digits
                    SecretCase{"123456789012", false},             // 12 digits
                    SecretCase{"1234567890123456789", true},       // 19 digits
                    SecretCase{"12345678901234567890", false},     // 20 in one run
                    SecretCase{"1234 5678 9012 3456 7890", true},  // a boundary after 16
                    SecretCase{"A1234567890123456", false},        // no boundary before
                    SecretCase{"1234567890123456x", false},        // no boundary after
                    SecretCase{"4111  1111 1111 1111", false},     // two blanks break the run
                    SecretCase{"4111 -1111-1111-1111", false},
                    SecretCase{"4111.1111.1111.1111", false},
                    SecretCase{"call 012-345 6789 today", false},
                    SecretCase{"\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4\xd9\xa5\xd9\xa6\xd9\xa7"
                               "\xd9\xa8\xd9\xa9\xd9\xa0\xd9\xa1\xd9\xa2\xd9\xa3",
                               false},  // Arabic-Indic
                    SecretCase{"\xc3\xa9"
                               "1234567890123\xc3\xa9",
                               true},  // é is not a word char
                    SecretCase{"", false}, SecretCase{"plain words only", false}));

TEST(SecretTextLarge, OneMegabyteFinishes) {
  // Inputs that make a backtracking matcher re-scan: long digit runs with
  // separators, prefixes that never complete, and key characters without end.
  const std::size_t size = 1 << 20;
  // Groups of 12 joined by one blank: runs never end after 13 to 19 digits.
  std::string digits;
  while (digits.size() < size) digits += "123456789012 ";
  std::string prefixes;
  while (prefixes.size() < size) prefixes += "sk-abc ";
  std::string key_chars(size, 'a');
  // Token heads that each start a new word but never find their dot, and
  // key headers that never close.
  std::string token_heads;
  while (token_heads.size() < size) token_heads += "eyJ-";
  std::string headers;
  while (headers.size() < size) headers += "-----BEGIN PRIVATE KEY ";
  EXPECT_FALSE(looks_like_secret(digits));
  EXPECT_FALSE(looks_like_secret(prefixes));
  EXPECT_FALSE(looks_like_secret(key_chars));
  EXPECT_FALSE(looks_like_secret(token_heads));
  EXPECT_FALSE(looks_like_secret(headers));
  EXPECT_TRUE(looks_like_secret(key_chars + " 4111 1111 1111 1111"));
}

// The two patterns written as regular expressions, used here on short texts
// only as the reference the linear matcher must agree with.
bool reference_secret(const std::string& text) {
  static const std::regex key(
      R"(\b(?:sk|pk|rk)-[A-Za-z0-9_\-]{12,}|\b(?:AKIA|AIza|ghp_|xox[abpr]-)[A-Za-z0-9_\-]{10,})");
  static const std::regex newer(
      R"(\b(?:sk_live_|rk_live_)[A-Za-z0-9]{16,}|\bgithub_pat_[A-Za-z0-9_\-]{30,})"
      R"(|\b(?:gho_|npm_|hf_)[A-Za-z0-9]{30,}|\bglpat-[A-Za-z0-9_\-]{20,})"
      R"(|\beyJ[A-Za-z0-9_\-]{9,}\.[A-Za-z0-9_\-]{12,}\.[A-Za-z0-9_\-]{16})"
      R"(|-----BEGIN (?:[A-Z ]{0,29}PRIVATE KEY|[A-Z ]{0,23}PRIVATE KEY BLOCK)-----)");
  static const std::regex card(R"(\b(?:\d[ -]?){13,19}\b)");
  return std::regex_search(text, key) || std::regex_search(text, newer) ||
         std::regex_search(text, card);
}

TEST(SecretTextReference, AgreesWithThePatternsOnRandomTexts) {
  // Pieces that build near-misses of every form: prefixes, digits with
  // separators, word characters that spoil boundaries, and a non-ASCII letter.
  const std::vector<std::string> pieces{"1",           "2",
                                        "12",          "1234",
                                        " ",           "-",
                                        "  ",          "a",
                                        "_",           "x",
                                        "sk-",         "pk",
                                        "rk-",         "AKIA",
                                        "AIza",        "ghp_",
                                        "xoxb-",       "xoxz-",
                                        "abcdef",      "\u00e9",
                                        ".",           "9",
                                        "eyJ",         "hf_",
                                        "sk_live_",    "abcdefghijklmnop",
                                        "-----BEGIN ", "PRIVATE KEY",
                                        "-----"};
  std::mt19937 rng(20261217);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> count(1, 24);
  int secret = 0;
  const int rounds = 20000;
  for (int round = 0; round < rounds; ++round) {
    std::string text;
    for (int n = count(rng); n > 0; --n) text += pieces[pick(rng)];
    const bool expected = reference_secret(text);
    ASSERT_EQ(looks_like_secret(text), expected) << "\"" << text << "\"";
    secret += expected ? 1 : 0;
  }
  // Both answers are common, so both sides of every form are exercised.
  EXPECT_GT(secret, rounds / 10);
  EXPECT_LT(secret, rounds * 9 / 10);
}

}  // namespace
}  // namespace mentovo
