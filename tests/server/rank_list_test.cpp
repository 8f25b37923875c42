// The boards' ranking against a plain sorted vector: thousands of entries
// on a few keys, so equal keys run across block boundaries and blocks split
// and empty, with every rank and lookup checked along the way.
#include "rank_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace records {
namespace {

TEST(RankList, AgreesWithASortedVectorThroughInsertsAndErases) {
  std::mt19937 random(77);
  for (std::size_t start : {std::size_t{0}, std::size_t{3000}}) {
    std::vector<RankEntry> model;
    std::int64_t seq = 0;
    std::uint32_t who = 0;
    for (; model.size() < start; ++who)
      model.push_back({static_cast<std::int32_t>(random() % 7), who, ++seq});
    std::sort(model.begin(), model.end(), ranks_before);
    RankList list;
    list.assign(model);
    for (int step = 0; step < 14000; ++step) {
      // Grow to several blocks, then shrink until blocks empty out.
      bool grow = model.empty() || (step < 7000 ? random() % 4 != 0 : random() % 4 == 0);
      if (grow) {
        RankEntry e{static_cast<std::int32_t>(random() % 7) - 3, who++, ++seq};
        list.insert(e);
        model.insert(std::upper_bound(model.begin(), model.end(), e, ranks_before), e);
      } else {
        // Late on, often the best one: whole blocks empty out.
        RankEntry gone =
            step >= 7000 && random() % 2 ? model.front() : model[random() % model.size()];
        ASSERT_TRUE(list.erase(gone.key, gone.who));
        model.erase(std::find_if(model.begin(), model.end(),
                                 [&](const RankEntry& e) { return e.who == gone.who; }));
        EXPECT_FALSE(list.erase(gone.key, gone.who)) << "erased twice";
      }
      ASSERT_EQ(list.size(), model.size());
      if (step % 97 != 0 || model.empty()) continue;
      for (std::size_t r = 0; r < model.size(); r += 1 + random() % 50) {
        ASSERT_EQ(list.at(r).who, model[r].who) << r;
        ASSERT_EQ(list.rank_of(model[r].key, model[r].who), r) << r;
      }
      EXPECT_EQ(list.rank_of(model.front().key + 100, model.front().who), std::nullopt);
      std::vector<std::uint32_t> top;
      list.for_top(10, [&](const RankEntry& e) { top.push_back(e.who); });
      ASSERT_EQ(top.size(), std::min<std::size_t>(10, model.size()));
      for (std::size_t i = 0; i < top.size(); ++i) EXPECT_EQ(top[i], model[i].who);
    }
  }
}

}  // namespace
}  // namespace records
