// Verified score runs: ExecuteCloudScript "submitRun" plays the run's recording again in a worker
// (server/verifier.hpp) and posts the level's best time and the player's verified XP only when
// the replay finishes the level with the claimed XP and time. Every recording sent is kept with
// its verdict ("verified", "refused" or "unverified"); "listRuns" gives the player's own.
//
// A level's board belongs to the level as it is made: each verified run is kept with the level's
// digest, and a new digest starts a new season of that level's board (its statistic's next
// Version). The earlier season's entries stay readable with GetLeaderboard's Version.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "server/backend.hpp"
#include "server/verifier.hpp"

namespace zs {

using json = nlohmann::json;

namespace {

// A level "score_7" has its board under the statistic "time_score_7"; the number is what links the
// two names.
constexpr const char* kTimePrefix = "time_score_";
constexpr const char* kXpBoard = "best_time";
constexpr int kLevels = 20;

Reply ok_reply(json data) {
    json body = {{"code", 200}, {"status", "OK"}, {"data", std::move(data)}};
    return {200, body.dump(), 0};
}

Reply invalid_param(const std::string& field, const std::string& message) {
    return error_reply(400, "InvalidParams", 1000, "Invalid input parameters",
                       json{{field, json::array({message})}});
}

int64_t wall_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// 1..20 for "score_1".."score_20" (and "time_score_1"...), else 0.
int level_number(const std::string& name, const std::string& prefix) {
    // At most two characters may follow the prefix, so n stays below 100 and cannot overflow.
    // "score_7" gives 7; "score_07", "score_21" and "score_" give 0, so each level has exactly one
    // spelling.
    if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size() ||
        name.size() > prefix.size() + 2)
        return 0;
    int n = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        n = n * 10 + (name[i] - '0');
    }
    if (name[prefix.size()] == '0') return 0;
    return n >= 1 && n <= kLevels ? n : 0;
}

// ExecuteCloudScript's answer around a function's result.
Reply script_result(const std::string& function, json result) {
    return ok_reply({{"FunctionName", function},
                     {"Revision", 1},
                     {"FunctionResult", std::move(result)},
                     {"Logs", json::array()},
                     {"ExecutionTimeSeconds", 0},
                     {"APIRequestsIssued", 0},
                     {"HttpRequestsIssued", 0}});
}

// A refusal is a function result, not an HTTP error: execute_cloud_script still wraps it in a 200
// reply, and the caller has to look at "accepted".
json refused(const std::string& why) {
    return {{"accepted", false}, {"why", why}};
}

}  // namespace

// True for "best_time" and for "time_score_1" to "time_score_20", whether or not a verifier is
// set.
bool Backend::is_verified_statistic(const std::string& name) {
    return name == kXpBoard || level_number(name, kTimePrefix) > 0;
}

// The runs' tables, on SQLite and PostgreSQL alike (whole numbers are BIGINT there). A
// recording is verified once: a second verified row of it is refused by the database too, so
// two processes verifying it at once count it once.
void Backend::create_run_schema() {
    const bool pg = db_->kind() == Db::Kind::Postgres;
    // One text serves both databases, with @ID@, @INT@ and @REAL@ standing for the column types
    // that differ. The tables refer to players(id), so on PostgreSQL that table has to exist
    // before this runs.
    std::string sql = R"sql(
        CREATE TABLE IF NOT EXISTS runs (
            id @ID@,
            player_id TEXT NOT NULL REFERENCES players(id),
            level TEXT NOT NULL, level_digest TEXT, season @INT@,
            status TEXT NOT NULL, why TEXT NOT NULL DEFAULT '',
            claim_xp @INT@, claim_time @REAL@, xp @INT@, time_ms @INT@,
            recording_digest TEXT NOT NULL, recording TEXT NOT NULL,
            submitted @INT@ NOT NULL, verify_ms @INT@ NOT NULL DEFAULT 0);
        CREATE INDEX IF NOT EXISTS runs_player ON runs (player_id, id);
        CREATE INDEX IF NOT EXISTS runs_recording ON runs (recording_digest, status);
        CREATE UNIQUE INDEX IF NOT EXISTS runs_verified_once ON runs (recording_digest)
            WHERE status = 'verified';
        CREATE TABLE IF NOT EXISTS seasons (
            level TEXT NOT NULL, version @INT@ NOT NULL, level_digest TEXT NOT NULL,
            started @INT@ NOT NULL, PRIMARY KEY (level, version));
        CREATE TABLE IF NOT EXISTS season_best (
            level TEXT NOT NULL, version @INT@ NOT NULL,
            player_id TEXT NOT NULL REFERENCES players(id),
            value @INT@ NOT NULL, updated @INT@ NOT NULL,
            PRIMARY KEY (level, version, player_id));
        CREATE INDEX IF NOT EXISTS season_board ON season_best (level, version, value DESC, updated);
    )sql";
    auto put = [&](const std::string& key, const char* value) {
        // Replaces until the key is found no more, which ends because no value put in contains its
        // own key.
        for (size_t at; (at = sql.find(key)) != std::string::npos;)
            sql.replace(at, key.size(), value);
    };
    put("@ID@", pg ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY");
    put("@INT@", pg ? "BIGINT" : "INTEGER");
    put("@REAL@", pg ? "DOUBLE PRECISION" : "REAL");
    // Several statements go in one call. On PostgreSQL that works through exec but not through
    // prepare, which takes a single statement.
    db_->exec(sql);
}

// The newest season of a level, or -1 when none has started; digest is written only when there is
// one. The rows come newest first, so one step is enough.
int64_t Backend::current_season(Db& db, const std::string& level, std::string* digest) {
    Stmt s(db, "SELECT version, level_digest FROM seasons WHERE level = ? ORDER BY version DESC");
    s.bind(1, level);
    if (!s.step()) return -1;
    if (digest) *digest = s.text_at(1);
    return s.int_at(0);
}

// Gives the season a digest belongs to and starts one when the digest is new. Only the newest
// season is compared: a level going from digest A to B and back to A ends in season 2, not in
// season 0 again. It writes, so call it inside write. Two processes starting the same season meet
// at the primary key (level, version), and only one row gets in.
int64_t Backend::season_for(Db& db, const std::string& level, const std::string& digest) {
    std::string now_digest;
    int64_t season = current_season(db, level, &now_digest);
    if (season >= 0 && now_digest == digest) return season;
    ++season;  // the first season is 0, as a statistic's first Version
    Stmt add(db, "INSERT INTO seasons (level, version, level_digest, started) VALUES (?, ?, ?, ?)");
    add.bind(1, level).bind(2, season).bind(3, digest).bind(4, wall_ms()).run();
    // The level changed: its board starts empty; the earlier season stays in season_best. The
    // rows stay, marked gone under a new change number, so every process's boards drop them
    // (server/boards.hpp); the next verified run of a player writes the row afresh.
    const std::string stat = kTimePrefix + level.substr(level.find('_') + 1);
    // For "score_7" the name cleared is "time_score_7". Rows already gone are left alone, so
    // changes() counts just the entries that leave the board now.
    Stmt clear(db, "UPDATE statistics SET gone = 1, seq = 0 WHERE name = ? AND gone = 0");
    clear.bind(1, stat).run();
    if (db.changes() > 0) statistics_written_ = true;
    return season;
}

void Backend::enable_verification(std::shared_ptr<Verifier> verifier) {
    // A null verifier leaves verification off: board_version gives 0, earlier_season_board steps
    // aside, and submitRun and listRuns are answered as functions that do not exist.
    verifier_ = std::move(verifier);
    if (!verifier_) return;
    // A level whose content changed since the last run starts its new season now, not at its
    // first verified run.
    json digests = verifier_->level_digests();
    // Without digests no season can be started here, but verification stays on; a later run brings
    // its level's digest with it.
    if (!digests.is_object() || digests.empty()) {
        std::fprintf(stderr, "zulan-server: the verifier at %s tells no level digests\n",
                     verifier_->program().c_str());
        return;
    }
    // All levels go in one write. A level whose digest is unchanged costs only a lookup, so
    // repeating this at each start adds no seasons.
    write([&](Db& db) -> Reply {
        for (auto& [level, digest] : digests.items())
            if (digest.is_string() && !digest.get<std::string>().empty())
                season_for(db, level, digest.get<std::string>());
        return ok_reply(json::object());
    });
}

int64_t Backend::board_version(const std::string& stat) {
    int n = level_number(stat, kTimePrefix);
    if (!verifier_ || n == 0) return 0;
    int64_t v = current_season(reader(), "score_" + std::to_string(n), nullptr);
    // A level without a season yet gives -1, shown as Version 0, the number its first season will
    // get.
    return std::max<int64_t>(v, 0);
}

std::optional<Reply> Backend::earlier_season_board(const std::string& stat, const json& body,
                                                   int32_t start, int32_t max) {
    // Returning nullopt hands the request back to the caller: for a statistic that is no level
    // board, for a missing or null Version, and for the current season. Only another season is
    // answered from season_best.
    int n = level_number(stat, kTimePrefix);
    if (!verifier_ || n == 0 || !body.contains("Version") || body["Version"].is_null())
        return std::nullopt;
    if (!body["Version"].is_number_integer() || body["Version"].get<int64_t>() < 0)
        return invalid_param("Version", "Version must be a whole number from 0.");
    const int64_t version = body["Version"].get<int64_t>();
    const std::string level = "score_" + std::to_string(n);
    Db& db = reader();
    if (version == current_season(db, level, nullptr)) return std::nullopt;
    // Values are negative milliseconds, so descending order puts the fastest first: -61000 stands
    // above -75000. On equal values the one reached earlier leads. A version that was never
    // started matches no rows and gives an empty board.
    Stmt page(db,
              "SELECT b.player_id, p.display_name, b.value FROM season_best b JOIN players p ON "
              "p.id = b.player_id WHERE b.level = ? AND b.version = ? "
              "ORDER BY b.value DESC, b.updated, p.rowid LIMIT ? OFFSET ?");
    page.bind(1, level).bind(2, version).bind(3, int64_t(max)).bind(4, int64_t(start));
    json board = json::array();
    // Positions count from the start of the board, not of the page: with start 20 the first row
    // has Position 20.
    int position = start;
    while (page.step()) {
        json row = {{"PlayFabId", page.text_at(0)},
                    {"StatValue", page.int_at(2)},
                    {"Position", position++}};
        if (!page.null_at(1)) row["DisplayName"] = page.text_at(1);
        board.push_back(std::move(row));
    }
    return ok_reply({{"Leaderboard", board}, {"Version", version}});
}

Reply Backend::execute_cloud_script(const json& body, const std::string& player) {
    if (!body.contains("FunctionName") || !body["FunctionName"].is_string())
        return invalid_param("FunctionName", "The FunctionName field is required.");
    const std::string function = body["FunctionName"].get<std::string>();
    // A missing parameter becomes null, which submit_run turns into a refusal because it is no
    // object.
    const json param = body.contains("FunctionParameter") ? body["FunctionParameter"] : json();
    if (verifier_ && function == "submitRun")
        return script_result(function, submit_run(param, player));
    if (verifier_ && function == "listRuns") return script_result(function, list_runs(player));
    // As the managed backend answers a function its title does not have.
    return ok_reply({{"FunctionName", function},
                     {"Revision", 1},
                     {"Logs", json::array()},
                     {"Error",
                      {{"Error", "CloudScriptNotFound"},
                       {"Message", "No function named " + function + " was found to execute"},
                       {"StackTrace", ""}}}});
}

// Checks the request, replays the recording, judges the claim, then stores run, season and boards
// in one write. The replay comes before the write, so no write waits for it. Refusals returned
// before the replay leave no row in runs; after it, a row is kept unless the write fails or finds
// a duplicate.
json Backend::submit_run(const json& p, const std::string& player) {
    if (!p.is_object()) return refused("malformed request: FunctionParameter is not an object");
    if (!p.contains("level") || !p["level"].is_string())
        return refused("malformed request: no level");
    if (!p.contains("recording") || !p["recording"].is_string())
        return refused("malformed request: no recording");
    const std::string level = p["level"].get<std::string>();
    const std::string& recording = p["recording"].get_ref<const std::string&>();
    if (level_number(level, "score_") == 0)
        return refused("another level: \"" + level + "\" is no score level");
    // Checked before the recording is hashed, replayed or stored, so the limit bounds the cost of
    // all three.
    if (recording.size() > kMaxRecording)
        return refused("malformed recording: longer than " + std::to_string(kMaxRecording) +
                       " bytes");
    int64_t claim_xp = 0;
    double claim_time = 0;
    const json* claim = p.contains("claim") ? &p["claim"] : nullptr;
    // The xp must be a JSON integer, so 12.0 is refused as well as "12". The time may be whole or
    // fractional but must be finite, or the comparison with the replayed time would mean nothing.
    if (!claim || !claim->is_object() || !claim->contains("xp") ||
        !(*claim)["xp"].is_number_integer() || !claim->contains("time") ||
        !(*claim)["time"].is_number() || !std::isfinite((*claim)["time"].get<double>()))
        return refused("malformed request: the claim needs a whole xp and a time in seconds");
    claim_xp = (*claim)["xp"].get<int64_t>();
    claim_time = (*claim)["time"].get<double>();
    // The digest covers the recording alone, not the player or the level. The same recording sent
    // by another player therefore counts as already verified.
    const std::string digest = sha256_hex(recording);

    {
        // This early look only saves a replay. Another request may verify the same recording in
        // the meantime, so the write looks again.
        Stmt seen(reader(),
                  "SELECT 1 FROM runs WHERE recording_digest = ? AND status = 'verified'");
        seen.bind(1, digest);
        if (seen.step()) return refused("already on the board: this recording was verified before");
    }

    VerifyOutcome v = verifier_->verify(level, recording);
    const json& a = v.answer;
    // Three verdicts: "unverified" when the replay gave no usable answer, "refused" when it
    // contradicts the claim, "verified" when all agrees. It starts at the weakest, so a failed
    // replay cannot pass.
    std::string status = "unverified", why;
    int64_t xp = 0, time_ms = 0;
    double time = 0;
    std::string level_digest;
    if (!a.value("ok", false)) {
        why = a.value("why", std::string("the verifier gave no verdict"));
    } else {
        xp = a.value("xp", int64_t(0));
        time = a.value("time", 0.0);
        time_ms = a.value("time_ms", int64_t(0));
        level_digest = a.value("level_digest", std::string());
        const std::string result = a.value("result", std::string());
        char said[96];
        std::snprintf(said, sizeof said, "the replayed run made %lld XP in %.2f s", (long long)xp,
                      time);
        status = "refused";
        // The order decides which reason is told: the ending first, then the numbers. XP must
        // match exactly, while time may differ by up to kTimeTolerance. A claim of 120 XP against
        // a replayed 118 is refused even if the times agree.
        if (result != "finish") {
            why = "did not finish: the replayed run " +
                  std::string(result == "crash"         ? "crashed"
                              : result == "out_of_fuel" ? "ran out of fuel"
                                                        : "was still riding at its end");
        } else if (xp != claim_xp || std::fabs(time - claim_time) > kTimeTolerance) {
            // Without the level's digest no season can be chosen, so a run that matches its claim
            // still stays off the board.
            why = "claim mismatch: " + std::string(said);
        } else if (level_digest.empty()) {
            status = "unverified";
            why = "the verifier did not tell the level's digest";
        } else {
            status = "verified";
        }
    }
    // This flag is separate from the result "crash", which is an ending of the replayed run and is
    // not logged.
    if (v.answer.value("crashed", false))
        std::fprintf(stderr, "zulan-server: a recording of %s was not verified: %s\n",
                     level.c_str(), why.c_str());

    const int64_t verify_ms = std::llround(v.wall_sec * 1000);
    const int n = level_number(level, "score_");
    // The function changes status through its reference, and the code after write reads it to
    // choose the answer.
    Reply done = write([&](Db& db) -> Reply {
        if (status == "verified") {
            // The same recording sent twice at once is counted once.
            Stmt seen(db, "SELECT 1 FROM runs WHERE recording_digest = ? AND status = 'verified'");
            seen.bind(1, digest);
            if (seen.step()) {
                // A duplicate adds no row and still returns 200, so only this status tells it from
                // a kept run.
                status = "duplicate";
                return ok_reply(json::object());
            }
        }
        const int64_t now = wall_ms();
        int64_t season = -1;
        // This must come before the board is posted. A new season marks the level's old entries
        // gone; done afterwards, it would take away the entry just written.
        if (status == "verified") season = season_for(db, level, level_digest);
        Stmt add(db,
                 "INSERT INTO runs (player_id, level, level_digest, season, status, why, claim_xp, "
                 "claim_time, xp, time_ms, recording_digest, recording, submitted, verify_ms) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        add.bind(1, player).bind(2, level);
        if (level_digest.empty())
            add.bind_null(3);
        else
            add.bind(3, level_digest);
        // Only verified runs belong to a season; the others store NULL and list_runs leaves the
        // field out.
        if (season < 0)
            add.bind_null(4);
        else
            add.bind(4, season);
        add.bind(5, status).bind(6, why).bind(7, claim_xp);
        // Seconds are bound as text with six decimals, 61.25 as "61.250000", and the column's type
        // makes them a number again.
        add.bind(8, std::to_string(claim_time));
        // An unverified run has no replayed numbers to trust, so they are NULL rather than 0. A
        // refused run keeps the replay's numbers beside the claimed ones.
        if (status == "unverified") {
            add.bind_null(9).bind_null(10);
        } else {
            add.bind(9, xp).bind(10, time_ms);
        }
        add.bind(11, digest).bind(12, recording).bind(13, now).bind(14, verify_ms).run();
        if (status != "verified") return ok_reply(json::object());

        // The statistic row of the board; the boards pick it up by its change number once the
        // group commits (Backend::write_loop). A row marked gone (an earlier season's) is
        // written afresh.
        auto post = [&](const std::string& name, int64_t value, bool keep_max) {
            // With keep_max a row changes only for a higher value, otherwise for any different
            // one. A row marked gone gives way even to a lower value: after an old season's
            // -58000, a first -61000 is written. When nothing changes, changes() is 0 and
            // statistics_written_ is left as it was.
            Stmt put(db, keep_max ? "INSERT INTO statistics (player_id, name, value, updated, seq) "
                                    "VALUES (?, ?, ?, ?, 0) ON CONFLICT (player_id, name) DO "
                                    "UPDATE SET value = excluded.value, updated = "
                                    "excluded.updated, seq = 0, gone = 0 WHERE "
                                    "statistics.gone <> 0 OR excluded.value > statistics.value"
                                  : "INSERT INTO statistics (player_id, name, value, updated, seq) "
                                    "VALUES (?, ?, ?, ?, 0) ON CONFLICT (player_id, name) DO "
                                    "UPDATE SET value = excluded.value, updated = "
                                    "excluded.updated, seq = 0, gone = 0 WHERE "
                                    "statistics.gone <> 0 OR excluded.value <> statistics.value");
            put.bind(1, player).bind(2, name).bind(3, value).bind(4, now).run();
            if (db.changes() > 0) statistics_written_ = true;
        };
        // Faster is higher: the value is minus the time in milliseconds.
        const int64_t value = -time_ms;
        // Keeps the player's best of this season: -60500 replaces -61000, while -62000 changes
        // nothing. An equal time changes nothing either, so updated still tells when the best was
        // first reached, which decides ties.
        Stmt best(db,
                  "INSERT INTO season_best (level, version, player_id, value, updated) "
                  "VALUES (?, ?, ?, ?, ?) ON CONFLICT (level, version, player_id) DO UPDATE SET "
                  "value = excluded.value, updated = excluded.updated "
                  "WHERE excluded.value > season_best.value");
        best.bind(1, level).bind(2, season).bind(3, player).bind(4, value).bind(5, now).run();
        post(kTimePrefix + std::to_string(n), value, true);
        // The player's XP row is locked before the sum (on PostgreSQL), so two processes adding
        // runs of one player at once sum one after the other.
        Stmt hold(db, "UPDATE statistics SET value = value WHERE player_id = ? AND name = ?");
        hold.bind(1, player).bind(2, std::string(kXpBoard)).run();
        // The total is summed afresh from the runs, not added to the old value. The run inserted
        // above is part of the sum, so the insert has to come first.
        Stmt total(db, "SELECT SUM(xp) FROM runs WHERE player_id = ? AND status = 'verified'");
        total.bind(1, player);
        int64_t sum = total.step() ? total.int_at(0) : 0;
        // The posted total is held within 32 bits: 3000000000 becomes 2147483647. It is posted
        // without keep_max, so the row follows the sum in either direction.
        post(kXpBoard, std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX), false);
        return ok_reply(json::object());
    });
    if (done.status != 200) return refused("unverified: the server could not keep the run");
    if (status == "duplicate")
        return refused("already on the board: this recording was verified before");
    if (status != "verified") {
        json r = refused(why);
        // Lets the client tell a run that could not be judged from one that was judged and
        // refused.
        if (status == "unverified") r["unverified"] = true;
        return r;
    }
    // The numbers are the replay's, not the claim's, so the time may differ slightly from the one
    // sent.
    return {{"accepted", true}, {"xp", xp}, {"time", time}, {"time_ms", time_ms}};
}

json Backend::list_runs(const std::string& player) {
    // The newest 50 runs of whatever verdict, read without the recordings themselves. Ids grow
    // with each insert, so they give the order.
    Stmt rows(reader(),
              "SELECT level, season, status, why, claim_xp, claim_time, xp, time_ms, submitted "
              "FROM runs WHERE player_id = ? ORDER BY id DESC LIMIT 50");
    rows.bind(1, player);
    json out = json::array();
    while (rows.step()) {
        json r = {{"level", rows.text_at(0)},
                  {"status", rows.text_at(2)},
                  {"why", rows.text_at(3)},
                  {"claim", {{"xp", rows.int_at(4)}, {"time", std::atof(rows.text_at(5).c_str())}}},
                  {"submitted", rows.int_at(8)}};
        // Fields that are NULL are left out of the answer, so a client does not mistake a missing
        // time for 0.
        if (!rows.null_at(1)) r["season"] = rows.int_at(1);
        if (!rows.null_at(6)) r["xp"] = rows.int_at(6);
        if (!rows.null_at(7)) r["time_ms"] = rows.int_at(7);
        out.push_back(std::move(r));
    }
    return {{"runs", out}};
}

}  // namespace zs
