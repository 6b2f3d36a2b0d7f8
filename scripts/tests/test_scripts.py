"""The checks of scripts/ on small trees and logs of their own: the layer check finds an
include or a link that runs up an order in every form it can take, and the test command's
report names the cases that passed only on their second run."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(SCRIPTS))

import second_run_passes  # noqa: E402


def layer_faults(files):
    """The faults that the layer check reports on a tree of `files` (path: text)."""
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for path, text in files.items():
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text(text, encoding="utf-8")
        run = subprocess.run([sys.executable, str(SCRIPTS / "check_client_layers.py"), folder],
                             capture_output=True, text=True)
        faults = run.stderr.splitlines()
        assert (run.returncode != 0) == bool(faults), run
        return faults


class LayerCheckTest(unittest.TestCase):
    HEADERS = {
        "client/login/login_reply.h": "",
        "client/base/service_state.h": "",
        "reader/app/frame.h": "",
        "reader/render/tone.h": "",
        "platform/win/shell.h": "",
        "swarmlet/swarmlet_interface.h": "",
        "swarmlet/swarmlet_ctrl.h": "",
        "service/http_server.h": "",
        "tests/support/run_until.h": "",
    }

    def test_includes(self):
        cases = [
            # (including file, include line, refused)
            ("client/portal/a.cpp", '#include "client/login/login_reply.h"', True),
            ("client/portal/a.cpp", "#include <client/login/login_reply.h>", True),
            ("client/portal/a.cpp", '#include "../login/login_reply.h"', True),
            ("client/portal/a.cpp", '#  include "../base/service_state.h"', False),
            ("client/login/a.cpp", '#include "login_reply.h"', False),
            ("client/portal/tests/a_test.cpp", '#include "client/login/login_reply.h"', False),
            ("reader/render/a.cpp", "#include <reader/app/frame.h>", True),
            ("reader/app/a.cpp", '#include "../render/tone.h"', False),
            ("common/a.cpp", '#include "platform/win/shell.h"', True),
            ("platform/win/a.cpp", '#include "client/base/service_state.h"', True),
            ("client/downloads/a.cpp", '#include "swarmlet/swarmlet_interface.h"', False),
            ("client/downloads/a.cpp", '#include "swarmlet/swarmlet_ctrl.h"', True),
            ("client/base/a.cpp", '#include "service/http_server.h"', True),
            ("client/base/a.cpp", '#include "tests/support/run_until.h"', True),
            ("service/a.cpp", '#include "client/base/service_state.h"', False),
        ]
        for source, line, refused in cases:
            with self.subTest(source=source, line=line):
                faults = layer_faults({**self.HEADERS, source: line + "\n"})
                self.assertEqual(bool(faults), refused, faults)

    def test_links(self):
        lower = "add_library(harrowen_core STATIC a.cpp)\n"
        upper = "add_library(harrowen_login STATIC b.cpp)\n"
        test_help = "add_library(login_fixture STATIC tests/fixture.cpp)\n"
        cases = [
            ("target_link_libraries(harrowen_core PUBLIC harrowen_login)", True),
            ("target_link_libraries(harrowen_login PRIVATE harrowen_core Qt6::Core)", False),
            ("target_link_libraries(harrowen_core PUBLIC login_fixture)", True),
            ("kxw_add_test(NAME t LIBRARIES harrowen_login)", False),
        ]
        for link, refused in cases:
            with self.subTest(link=link):
                files = {"client/base/CMakeLists.txt": lower, "client/login/CMakeLists.txt": upper,
                         "client/shell/CMakeLists.txt": test_help}
                owner = "client/login" if "(harrowen_login" in link else "client/base"
                files[owner + "/CMakeLists.txt"] += link + "\n"
                self.assertEqual(bool(layer_faults(files)), refused)

    def test_folder_outside_the_order(self):
        self.assertEqual(layer_faults({"client/extra/a.cpp": "", "reader/app/a.cpp": ""}),
                         ["client/extra: not in the order of scripts/check_client_layers.py"])


class SecondRunPassesTest(unittest.TestCase):
    def test_names_the_cases_that_failed_before_they_passed(self):
        log = [
            "  1/5 Test  #1: a.One ......................   Passed    0.10 sec",
            "  2/5 Test  #2: a.Two ......................***Failed    0.20 sec",
            "  3/5 Test  #3: b.Three ....................***Exception: SegFault  0.20 sec",
            "  3/5 Test  #3: b.Three ....................***Failed    0.20 sec",
            "  4/5 Test  #2: a.Two ......................   Passed    0.30 sec",
            "  5/5 Test  #5: c.Four ..........Subprocess aborted***Exception:   0.30 sec",
            "  5/5 Test  #5: c.Four ..........   Passed    0.30 sec",
            "  6/6 Test  #6: d.Five .....................***Timeout  60.00 sec",
            "  6/6 Test  #6: d.Five .....................   Passed    0.30 sec",
        ]
        self.assertEqual(second_run_passes.second_run_passes(log), ["a.Two", "c.Four", "d.Five"])
        self.assertEqual(second_run_passes.second_run_passes(log[:1]), [])


if __name__ == "__main__":
    unittest.main()
