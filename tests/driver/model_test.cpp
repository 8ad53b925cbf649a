// The model table: the last model letter wins, and the letters 0 and 3 matter only for the
// models that keep the code family.
#include <string>
#include <vector>

#include "vek_tree.h"

using Model = VekTree;

TEST_F(Model, LastModelLetterWins)
{
    put("x.c");
    run_result r = vek({"-vvv", "-Md", "-G", "-c", "x.c"});
    EXPECT_NE(r.err.find(at_prefix(R"(C:\tools/bin/kalv.exe $$00001$ -o $$00002$ -u -w -3 -n x.s)")),
              std::string::npos) << r.err;
    r = vek({"-vvv", "-G", "-Md", "-c", "x.c"});
    EXPECT_NE(r.err.find(at_prefix(R"(C:\tools/bin/kalv.exe $$00001$ -o x.o -u -w -0 -n x.s)")),
              std::string::npos) << r.err;
    // -3 matters for models n, f, c, s and d.
    r = vek({"-vvv", "-3", "-Mc", "-c", "x.c"});
    EXPECT_NE(r.err.find(at_prefix(R"(C:\tools/bin/vek-cc1.exe $$00000$ -o $$00001$ -c -3)")),
              std::string::npos) << r.err;
}
