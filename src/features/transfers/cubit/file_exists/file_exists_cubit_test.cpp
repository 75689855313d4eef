/*
 * Drives the holder through a table of cases, each with registered batches, a sequence of
 * questions and a script of prompt answers. The questions are started together and their results
 * then collected in order. Comparing results with the prompt's own record shows which questions
 * reached the user and which were settled by an earlier answer.
 */
#include "features/transfers/cubit/file_exists/file_exists_cubit.h"

#include <gtest/gtest.h>

#include "features/transfers/cubit/copy_action/paste_test_fixture.h"

using namespace corvanta;
using namespace corvanta::test;

TEST(FileExistsCubitTest, QuestionsAreAskedOneAtATimeAndAnAnswerForAllHoldsInItsBatch) {
    using O = FileExistsOption;
    struct Case {
        const char* name;
        // Whether each registered batch may meet several conflicts.
        std::vector<bool> batches;
        // The batch of each question, in the order they come; -1: no batch.
        std::vector<int> questions;
        // The flag beside each option is the user's apply-to-all choice. A script shorter than the
        // question list means the rest are answered from memory or, with no script at all, as
        // closed.
        std::vector<FileExistsAnswer> script;
        std::vector<O> answers;
        // Whether each shown question offered apply-to-all.
        std::vector<bool> offered;
    };
    // In the second case question three reuses batch 0's keepAsCopy, so three prompts serve four
    // questions, while batch 1 asks twice because its cancel was not for all.
    const Case cases[] = {
        {"three of one batch at once",
         {true},
         {0, 0, 0},
         {{O::keepAsCopy, true}},
         {O::keepAsCopy, O::keepAsCopy, O::keepAsCopy},
         {true}},
        {"two batches: an answer for all stays in its batch",
         {true, true},
         {0, 1, 0, 1},
         {{O::keepAsCopy, true}, {O::cancel, false}, {O::overwrite, false}},
         {O::keepAsCopy, O::cancel, O::keepAsCopy, O::overwrite},
         {true, true, true}},
        {"no batch: every question asked, nothing remembered",
         {},
         {-1, -1},
         {{O::keepAsCopy, true}, {O::overwrite, false}},
         {O::keepAsCopy, O::overwrite},
         {false, false}},
        {"a single-file batch offers no answer for all",
         {false},
         {0, 0},
         {{O::cancel, true}, {O::overwrite, false}},
         {O::cancel, O::overwrite},
         {false, false}},
        {"closed unanswered counts as cancel", {true}, {0}, {}, {O::cancel}, {true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompt prompt;
        prompt.answers.assign(c.script.begin(), c.script.end());
        FileExistsCubit holder(&prompt);
        std::vector<QString> ids;
        for (bool multiple : c.batches) ids.push_back(holder.registerNewBatch(multiple));
        // All questions are put before any is answered.
        std::vector<QCoro::Task<O>> pending;
        for (int b : c.questions) {
            std::optional<QString> id;
            // An empty id stands for a question outside a batch.
            if (b >= 0) id = ids[std::size_t(b)];
            pending.push_back(holder.getFileExistsOption(id, "a.txt", "Docs"));
        }
        std::vector<O> got;
        for (auto& t : pending) got.push_back(runTask(std::move(t)));
        EXPECT_EQ(got, c.answers);
        std::vector<bool> offered;
        // The length matters as much as the flags: one entry for three questions proves that two
        // were never shown.
        for (const auto& q : prompt.asked) offered.push_back(q.hasMultipleFiles);
        EXPECT_EQ(offered, c.offered);
        // Every question starts with the replace option again.
        EXPECT_EQ(holder.state().selectedOption, O::overwrite);
    }
}
