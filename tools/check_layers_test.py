#!/usr/bin/env python3
"""The layering check flags upward and sideways includes and passes downward ones."""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import check_layers  # noqa: E402


class CheckLayersTest(unittest.TestCase):
    def run_tree(self, files):
        with tempfile.TemporaryDirectory() as d:
            root = pathlib.Path(d)
            for name, text in files.items():
                (root / name).parent.mkdir(parents=True, exist_ok=True)
                (root / name).write_text(text)
            return check_layers.check(root)

    def test_cases(self):
        cases = [
            ("downward include", {"app/a.cpp": '#include "engine/object.h"\n'}, 0),
            ("own folder", {"engine/a.cpp": '#include "engine/object.h"\n'}, 0),
            ("system header", {"engine/a.cpp": "#include <vector>\n"}, 0),
            ("upward include", {"engine/a.h": '#include "app/facade.h"\n'}, 1),
            ("same rank", {"bridge/a.h": '#include "phone/x.h"\n'}, 1),
            ("program from system", {"net/a.cpp": '  #  include "main/options.h"\n'}, 1),
            ("test uses fixtures", {"engine/a_test.cpp": '#include "testing/log_capture.h"\n'}, 0),
            ("code uses fixtures", {"engine/a.cpp": '#include "testing/log_capture.h"\n'}, 1),
            ("composition layer", {"startup/a.cpp": '#include "ui/panel.h"\n'}, 0),
            ("system below the composition", {"app/a.cpp": '#include "startup/a.h"\n'}, 1),
            ("program over the composition", {"main/a.cpp": '#include "startup/a.h"\n'}, 0),
            ("build tree ignored", {"build/app/a.cpp": '#include "main/x.h"\n'}, 0),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                self.assertEqual(len(self.run_tree(files)), expected)


if __name__ == "__main__":
    unittest.main()
