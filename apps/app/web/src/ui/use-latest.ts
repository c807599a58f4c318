// The value of the latest render, for handlers and steps that outlive the render they were made in.
import { type MutableRefObject, useRef } from 'react';

export function useLatest<T>(value: T): MutableRefObject<T> {
  const latest = useRef(value);
  latest.current = value;
  return latest;
}
