-- wrk: an authenticated callable function, the app's most common request.
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.headers["Authorization"] = "Bearer " .. os.getenv("BENCH_TOKEN")
wrk.body = '{"data":null}'
wrk.path = "/v1/functions/" .. (os.getenv("BENCH_FUNCTION") or "getUserProfile")
