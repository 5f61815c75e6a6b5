// The program's limits as the host's table states them (the controller's `limits`: name ->
// { min, max }). Without a host nothing is known to bound a value, so the range is open.

export function range(limits, name) {
    const entry = limits ? limits[name] : undefined
    if (entry === undefined || entry === null)
        return { min: -Infinity, max: Infinity }
    return { min: Number(entry.min), max: Number(entry.max) }
}
