-- SPDX-License-Identifier: GPL-3.0-or-later
-- wrk script: each connection walks its own share of the request paths in PATHS_FILE; with
-- STOP_AT_END=1 a thread stops once its share has been sent once.
local paths = {}
local index, last, sent = 0, 0, 0
local stopAtEnd = os.getenv("STOP_AT_END") == "1"

function setup(thread)
    thread:set("id", #threads_made + 1)
    table.insert(threads_made, thread)
end
threads_made = {}

function init(args)
    local file = assert(io.open(os.getenv("PATHS_FILE")))
    local all = {}
    for line in file:lines() do all[#all + 1] = line end
    file:close()
    local n = tonumber(os.getenv("THREADS") or "1")
    for i = id, #all, n do paths[#paths + 1] = all[i] end
    last = #paths
end

function request()
    index = index % last + 1
    return wrk.format("GET", paths[index])
end

function response(status, headers, body)
    sent = sent + 1
    if stopAtEnd and sent >= last then wrk.thread:stop() end
end
