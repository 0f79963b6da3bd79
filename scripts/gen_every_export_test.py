# Regenerates tests/exports/every_export_test.cpp from the public header (run from the checkout).
import re, sys
src = open('./include/tavwork.h').read()
decls = re.findall(r'TAV_API\s+([\w\s\*]+?)\s*\b(\w+)\(([^)]*)\);', src)
skip = {'TAV_Alloc', 'TAV_CreateImage', 'TAV_NewSize', 'TAV_DeleteImage', 'TAV_SetLastError'}
lines = []
for ret, name, args in decls:
    if name in skip: continue
    args = args.strip()
    vals = []
    if args and args != 'void':
        for a in args.split(','):
            a = a.strip()
            t = a.rsplit(' ', 1)[0] if ' ' in a else a
            if '*' in a:
                vals.append('nullptr')
            elif t.startswith('float'):
                vals.append('static_cast<float>(v)')
            elif t.startswith('double'):
                vals.append('static_cast<double>(v)')
            else:
                vals.append('v')
    lines.append(f'    (void){name}({", ".join(vals)});')
print(len(lines), file=sys.stderr)
body = "\n".join(lines)
out = f'''// Every export called with null pointers and one integer value for all numbers: before a canvas
// exists, with a small canvas and a current layer, and after the canvas is gone. Nothing may crash or
// touch memory it does not own (the sanitizer build checks that). Regenerate the call list when the
// public header gains exports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tavwork.h"
#include "test_fixture.h"

namespace {{

void CallEveryExport(int32_t v)
{{
{body}
}}

class EveryExport : public ::testing::TestWithParam<int32_t> {{
protected:
    // No desktop and none of the machine's scanners or pens: the sweep runs the neutral paths.
    void SetUp() override
    {{
        unsetenv("DISPLAY");
        tav::test::UseSaneConfig("");
        setenv("TAVWORK_TABLET", "/nonexistent", 1);
    }}
}};

// Without a canvas every export answers with its neutral result: no layer appears and no fault is
// caught (the font chooser may still report that it has no desktop).
void ExpectNoCanvasAppeared()
{{
    EXPECT_EQ(TAV_GetLayerCount(), 0);
    EXPECT_EQ(std::string(TAV_GetLastError()).find("Excpt"), std::string::npos) << TAV_GetLastError();
}}

TEST_P(EveryExport, WithoutCanvas)
{{
    CallEveryExport(GetParam());
    ExpectNoCanvasAppeared();
}}

TEST_P(EveryExport, WithSmallCanvas)
{{
    TAV_CreateImage(nullptr, 16, 12, 8, 0);
    TAV_SetUndoLevels(4);
    for (int32_t slot : {{1, 2}})
        TAV_CreateLayer(slot, 16, 12);
    TAV_SetLayer(2);
    CallEveryExport(GetParam());
    TAV_DeleteImage();
    TAV_SetLastError("");
    CallEveryExport(GetParam());
    ExpectNoCanvasAppeared();
}}

INSTANTIATE_TEST_SUITE_P(Values, EveryExport, ::testing::Values(0, 1, -1, 7, 100000, INT32_MIN));

}} // namespace
'''
open('./tests/exports/every_export_test.cpp','w').write(out)
